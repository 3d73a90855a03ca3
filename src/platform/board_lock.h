// The board lock: one exclusive advisory lock per board directory, taken by
// every qmparcel process for each step that changes the program's own files
// and released by the kernel however the process ends. Readers take none.
#pragma once

// Holds the lock of the current directory for its lifetime. Taking it waits
// as long as another process holds it; after about a second of waiting the
// wait notice is told, and told again when the lock has been taken. A lock
// taken while this process already holds it is the same lock (nested steps
// share it). Ctrl-Break, SIGTERM or SIGHUP noted during the wait end the
// program through the interrupt hook.
class BoardLock {
 public:
  BoardLock();
  ~BoardLock();
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

 private:
  int fd_ = -1;
};

// How a long wait is shown: called with true once the wait has lasted about a
// second, and with false once the lock is taken after such a wait. The screen
// shows a line; the command line writes to standard error.
void SetLockWaitNotice(void (*notice)(bool waiting));

// What a wait does when an ending signal is noted: the console's own way of
// ending (it does not return). Without one the process ends with status 255.
void SetLockWaitInterrupt(void (*interrupt)());

// What a wait does at every try: a look at the keyboard, so that Ctrl-Break
// typed during the wait is noted like SIGINT and ends it.
void SetLockWaitKeyboard(void (*look)());

// What is done first whenever this process takes the lock (not a nested
// one): the flag list's settling of a clear that another copy left half
// done, so nothing waiting for that copy acts on its leftovers.
void SetLockTakenHook(void (*taken)());
