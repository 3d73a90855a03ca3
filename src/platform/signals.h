// Signals noted for the console: Ctrl-Break (SIGINT, SIGQUIT), SIGTERM and
// SIGHUP are only recorded here and acted on at the next key read or screen
// write, so no file operation is ever cut in half.
#pragma once

enum class PendingSignal { None, Break, Terminate, Hangup, Resize };

// Install the handlers (SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH).
void InstallSignalHandlers();
// A descriptor that becomes readable when a signal is noted, so a wait for a
// key that began just after a check of the flags still wakes up; -1 before
// the handlers are installed.
int SignalWakeFd();
// Empty the wake descriptor once its signals have been looked at.
void DrainSignalWake();
// The most urgent ending signal noted so far (Hangup over Terminate over
// Break), or None. Resize is not reported here.
PendingSignal EndingSignal();
// True once after each SIGWINCH.
bool TakeResize();
// Note a signal as its handler would (used by the handlers and by tests).
void NoteSignal(int signo);
// Forget every noted signal (tests).
void ClearSignals();
// Ignore SIGXFSZ and SIGPIPE: a file-size limit then fails a write like a
// full disk, and a closed standard stream fails a write, instead of either
// killing the process with the terminal left raw.
void IgnoreFileSignals();
