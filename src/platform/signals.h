// Signals noted for the console: Ctrl-Break (SIGINT, SIGQUIT), SIGTERM and
// SIGHUP are only recorded here and acted on at the next key read or screen
// write, so no file operation is ever cut in half. Crashes and stops from
// outside restore the terminal in the handler itself, from plain copies of
// its modes, since the program cannot be asked to do it.
#pragma once
#include <termios.h>

#include <string_view>

enum class PendingSignal { None, Break, Terminate, Hangup, Resize };

// Install the handlers: the noted signals (SIGINT, SIGQUIT, SIGTERM, SIGHUP,
// SIGWINCH, and those that end the program like SIGTERM: SIGUSR1, SIGUSR2,
// SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR and the other signals whose
// default is to end it), the crashes (SIGABRT, SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGSYS, SIGTRAP), the stops (SIGTSTP, SIGTTIN, SIGTTOU) and SIGCONT.
void InstallSignalHandlers();
// The noted signals alone (the command line: no terminal to restore, and a
// stop from outside simply stops it).
void InstallNotedSignals();
// The terminal the crash and stop handlers restore: its descriptor, its
// modes before the program and in raw mode, and the bytes that reset its
// colours, cursor, keypad and paste mode (cut to 255 bytes).
void SetSignalTerminal(int fd, const termios& saved, const termios& raw, std::string_view leave);
// The terminal has been restored: no handler touches it any more.
void ForgetSignalTerminal();
// A descriptor that becomes readable when a signal is noted, so a wait for a
// key that began just after a check of the flags still wakes up; made on the
// first call (a wait asks for it before it looks at the flags); -1 when no
// pipe can be made.
int SignalWakeFd();
// Empty the wake descriptor once its signals have been looked at.
void DrainSignalWake();
// The most urgent ending signal noted so far (Hangup over Terminate over
// Break), or None. Resize is not reported here.
PendingSignal EndingSignal();
// The number of the signal behind EndingSignal() (SIGINT for a Ctrl-Break
// typed at the keyboard), 0 when none: the command line ends with 128 plus it.
int EndingSignalNumber();
// True once after each SIGWINCH.
bool TakeResize();
// True once after the program was continued with raw mode back in force:
// the terminal's picture is to be drawn again whole.
bool TakeRepaint();
// Note a signal as its handler would, waking a wait (used by the handlers and by tests).
void NoteSignal(int signo);
// Forget every noted signal (tests).
void ClearSignals();
// Ignore SIGXFSZ and SIGPIPE: a file-size limit then fails a write like a
// full disk, and a closed standard stream fails a write, instead of either
// killing the process with the terminal left raw.
void IgnoreFileSignals();
