// The signal handlers of the noted signals only raise flags; the console
// looks at them at its next key read or screen write, so a signal never cuts
// a file operation in half. A crash or a stop from outside cannot wait for
// that: its handler puts the terminal back itself, with write and tcsetattr
// alone on copies kept in plain memory.
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace {

volatile sig_atomic_t g_break = 0;
volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_hangup = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_repaint = 0;
volatile sig_atomic_t g_break_signo = 0, g_terminate_signo = 0;  // which signal raised the flag
int g_wake[2] = {-1, -1};  // a pipe: the handlers write to [1], key waits poll [0]

// The terminal as the crash and stop handlers see it.
struct SignalTerminal {
  int fd = -1;
  termios saved{}, raw{};
  char leave[256] = {};
  size_t leave_size = 0;
};
SignalTerminal g_tty;
volatile sig_atomic_t g_raw = 0;  // raw mode is in force on g_tty.fd

// Signals whose default would end the program at once and which it has no
// other use for: they end it as SIGTERM does, terminal restored.
constexpr int kEndLikeTerm[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGSTKFLT, SIGIO};
constexpr int kCrashes[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
constexpr int kStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// Whether a signal ends the program like SIGTERM (the real-time ones too).
bool EndsLikeTerm(int signo) {
  if (signo >= SIGRTMIN && signo <= SIGRTMAX) return true;
  return std::find(std::begin(kEndLikeTerm), std::end(kEndLikeTerm), signo) != std::end(kEndLikeTerm);
}

// Wake a key wait; safe in a handler.
void Wake() {
  if (g_wake[1] < 0) return;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(g_wake[1], &byte, 1);  // a full pipe already wakes
}

// Put the terminal's modes back and reset what the program set, without
// ever blocking on a terminal that reads nothing. Safe in a handler.
void RestoreInHandler() {
  if (g_tty.fd < 0 || !g_raw) return;
  const int flags = fcntl(g_tty.fd, F_GETFL);
  fcntl(g_tty.fd, F_SETFL, flags | O_NONBLOCK);
  [[maybe_unused]] ssize_t n = write(g_tty.fd, g_tty.leave, g_tty.leave_size);
  fcntl(g_tty.fd, F_SETFL, flags);
  tcsetattr(g_tty.fd, TCSANOW, &g_tty.saved);
  g_raw = 0;
}

// After a stop: raw mode again when the program is in the foreground (in
// the background the next read stops it again), and a repaint asked for.
void ResumeInHandler() {
  if (g_tty.fd < 0 || tcgetpgrp(g_tty.fd) != getpgrp()) return;
  if (!g_raw) tcsetattr(g_tty.fd, TCSANOW, &g_tty.raw);
  g_raw = 1;
  g_repaint = 1;
  Wake();
}

// The handler of every noted signal.
extern "C" void OnSignal(int signo) {
  const int saved = errno;
  NoteSignal(signo);
  errno = saved;
}

// A crash: restore the terminal, then end as the signal would have.
extern "C" void OnCrash(int signo) {
  RestoreInHandler();
  signal(signo, SIG_DFL);
  raise(signo);  // not blocked (SA_NODEFER), so this ends the process; a fault would recur anyway
}

extern "C" void OnStop(int signo);

// The action of a handler that runs with the stop signals held, so that its
// own writes and mode changes never stop it half way.
struct sigaction HeldAction(void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (int stop : kStops) sigaddset(&sa.sa_mask, stop);
  sa.sa_flags = flags;
  return sa;
}

// A stop from outside: restore the terminal, stop as the signal would, and
// on waking take the terminal back (also when the stop was refused, as it is
// for a process group no shell watches).
extern "C" void OnStop(int signo) {
  const int saved = errno;
  RestoreInHandler();
  signal(signo, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signo);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signo);  // the process stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &only, nullptr);
  struct sigaction again = HeldAction(OnStop, 0);
  sigaction(signo, &again, nullptr);
  ResumeInHandler();
  errno = saved;
}

// SIGCONT, also after a SIGSTOP that left no chance to restore anything.
extern "C" void OnContinue(int) {
  const int saved = errno;
  ResumeInHandler();
  errno = saved;
}

}  // namespace

// Catch the noted signals without SA_RESTART, so that a wait for a key (or a
// write to a terminal that takes nothing) wakes up.
void InstallSignalHandlers() {
  SignalWakeFd();  // made at once: the terminal's key waits use it from the start
  InstallNotedSignals();
  struct sigaction crash = HeldAction(OnCrash, SA_NODEFER | SA_RESETHAND);
  for (int signo : kCrashes) sigaction(signo, &crash, nullptr);
  struct sigaction stop = HeldAction(OnStop, 0), cont = HeldAction(OnContinue, 0);
  for (int signo : kStops) sigaction(signo, &stop, nullptr);
  sigaction(SIGCONT, &cont, nullptr);
}

// Only the signals that are noted, for a process without a terminal.
void InstallNotedSignals() {
  struct sigaction noted {};
  noted.sa_handler = OnSignal;
  sigemptyset(&noted.sa_mask);
  for (int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH}) sigaction(signo, &noted, nullptr);
  for (int signo : kEndLikeTerm) sigaction(signo, &noted, nullptr);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) sigaction(signo, &noted, nullptr);
}

// Copy what the handlers need; raw mode is taken to be in force from now on.
void SetSignalTerminal(int fd, const termios& saved, const termios& raw, std::string_view leave) {
  g_raw = 0;
  g_tty.fd = fd;
  g_tty.saved = saved;
  g_tty.raw = raw;
  g_tty.leave_size = std::min(leave.size(), sizeof g_tty.leave - 1);
  std::memcpy(g_tty.leave, leave.data(), g_tty.leave_size);
  g_raw = 1;
}

void ForgetSignalTerminal() {
  g_raw = 0;
  g_tty.fd = -1;
}

// Made only when first asked for: a command that never waits then needs no
// descriptor for it (a script run with very few descriptors still works).
// The write end is set last, so a handler sees a whole pipe or none.
int SignalWakeFd() {
  if (g_wake[0] >= 0) return g_wake[0];
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  g_wake[0] = fds[0];
  g_wake[1] = fds[1];
  return g_wake[0];
}

void DrainSignalWake() {
  char bytes[64];
  while (g_wake[0] >= 0 && read(g_wake[0], bytes, sizeof bytes) > 0) {
  }
}

// Hangup wins over Terminate, which wins over Break.
PendingSignal EndingSignal() {
  if (g_hangup) return PendingSignal::Hangup;
  if (g_terminate) return PendingSignal::Terminate;
  if (g_break) return PendingSignal::Break;
  return PendingSignal::None;
}

// Report a SIGWINCH once and forget it.
bool TakeResize() {
  if (!g_resize) return false;
  g_resize = 0;
  return true;
}

// Report a continue with raw mode back once and forget it.
bool TakeRepaint() {
  if (!g_repaint) return false;
  g_repaint = 0;
  return true;
}

// Raise the flag of a signal and wake whoever sleeps; safe in a handler.
void NoteSignal(int signo) {
  switch (signo) {
    case SIGINT:
    case SIGQUIT:
      g_break = 1;
      g_break_signo = signo;
      break;
    case SIGTERM:
      g_terminate = 1;
      g_terminate_signo = signo;
      break;
    case SIGHUP: g_hangup = 1; break;
    case SIGWINCH: g_resize = 1; break;
    default:
      if (EndsLikeTerm(signo)) {
        g_terminate = 1;
        g_terminate_signo = signo;
      }
      break;
  }
  Wake();
}

int EndingSignalNumber() {
  switch (EndingSignal()) {
    case PendingSignal::Hangup: return SIGHUP;
    case PendingSignal::Terminate: return g_terminate_signo;
    case PendingSignal::Break: return g_break_signo;
    default: return 0;
  }
}

// Drop every flag.
void ClearSignals() {
  g_repaint = 0;
  g_break = 0;
  g_terminate = 0;
  g_hangup = 0;
  g_resize = 0;
  g_break_signo = 0;
  g_terminate_signo = 0;
  DrainSignalWake();
}

void IgnoreFileSignals() {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}
