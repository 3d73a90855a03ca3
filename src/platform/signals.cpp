// The signal handlers only raise flags; the console looks at them at its next
// key read or screen write, so a signal never cuts a file operation in half.
#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace {

volatile sig_atomic_t g_break = 0;
volatile sig_atomic_t g_terminate = 0;
volatile sig_atomic_t g_hangup = 0;
volatile sig_atomic_t g_resize = 0;
int g_wake[2] = {-1, -1};  // a pipe: the handlers write to [1], key waits poll [0]

// The handler of every signal we catch.
extern "C" void OnSignal(int signo) {
  NoteSignal(signo);
  if (g_wake[1] >= 0) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_wake[1], &byte, 1);  // a full pipe already wakes
    errno = saved;
  }
}

}  // namespace

// Catch the signals without SA_RESTART, so that a wait for a key wakes up.
void InstallSignalHandlers() {
  if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  for (int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH}) sigaction(signo, &sa, nullptr);
}

int SignalWakeFd() { return g_wake[0]; }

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

// Raise the flag of a signal; safe to call from a handler.
void NoteSignal(int signo) {
  switch (signo) {
    case SIGINT: case SIGQUIT: g_break = 1; break;
    case SIGTERM: g_terminate = 1; break;
    case SIGHUP: g_hangup = 1; break;
    case SIGWINCH: g_resize = 1; break;
    default: break;
  }
}

// Drop every flag.
void ClearSignals() {
  g_break = 0;
  g_terminate = 0;
  g_hangup = 0;
  g_resize = 0;
}

void IgnoreFileSignals() {
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
}
