// Another process holding the board lock of the current directory, as a
// second copy of the program would: a child that takes the lock, does its
// work on the files, keeps the lock for a while, finishes and ends (which
// is what lets the lock go); and the fork that tells when such a child holds it.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "common/board_lock_file.h"

// Fork a child that takes the lock its own way: child(tell) runs in it,
// calls tell(true) once it holds the lock (false: it could not) and ends
// with _exit. Returns once the child has told; took is what it told.
inline pid_t ForkLockTaker(const std::function<void(const std::function<void(bool)>& tell)>& child, bool& took) {
  int ready[2];
  if (pipe(ready) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    child([&](bool ok) {
      const char byte = ok ? 'y' : 'n';
      if (write(ready[1], &byte, 1) != 1) _exit(3);
    });
    _exit(3);
  }
  close(ready[1]);
  char byte = 0;
  took = read(ready[0], &byte, 1) == 1 && byte == 'y';
  close(ready[0]);
  return pid;
}

class LockHolder {
 public:
  // before runs once the lock is taken; after runs once the hold is over,
  // still under the lock. The constructor returns once before has run.
  LockHolder(std::chrono::milliseconds hold, std::function<bool()> before = {}, std::function<bool()> after = {}) {
    pid_ = ForkLockTaker(
        [&](const std::function<void(bool)>& tell) {
          bool ok = lockfile::Hold(".") >= 0 && (!before || before());
          tell(ok);
          std::this_thread::sleep_for(hold);
          ok = ok && (!after || after());
          _exit(ok ? 0 : 1);
        },
        took_);
  }
  ~LockHolder() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // True when the child took the lock and its first step worked.
  bool took() const { return took_; }
  // The child's exit status once it has ended (0: all its steps worked).
  int Wait() {
    int raw = 0;
    if (status_ < 0 && waitpid(pid_, &raw, 0) == pid_) status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
    return status_;
  }

 private:
  pid_t pid_ = -1;
  bool took_ = false;
  int status_ = -1;
};

// True when no process holds the board lock of the current directory.
inline bool BoardLockIsFree() { return lockfile::IsFree("."); }
