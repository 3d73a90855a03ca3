// The board lock is flock(2) on the board directory itself: the kernel drops
// it when the process ends in any way, no lock file is ever left behind, and
// other descriptors of the directory (the syncs) never release it.
#include "platform/board_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/process.h"
#include "platform/signals.h"

namespace {

constexpr long kPollNanoseconds = 5'000'000;  // between tries while another holds it
constexpr int kPollsBeforeNotice = 200;       // about a second

int g_depth = 0;  // locks held by this process; only the outermost one is real
void (*g_notice)(bool) = nullptr;
void (*g_interrupt)() = nullptr;
void (*g_keyboard)() = nullptr;
void (*g_taken)() = nullptr;

// Sleep one poll; a signal cuts it short, so it is seen at once.
void PollPause() {
  timespec pause{0, kPollNanoseconds};
  nanosleep(&pause, nullptr);
}

// An ending signal during the wait, or Ctrl-Break typed meanwhile, ends the
// program as a key wait would.
void EndIfSignalled(int fd) {
  if (g_keyboard) g_keyboard();
  if (EndingSignal() == PendingSignal::None) return;
  close(fd);
  g_depth = 0;
  if (g_interrupt) g_interrupt();
  ExitProgram(255);
}

// Wait until the lock is ours, telling the notice about a long wait. False
// when the file system cannot lock at all.
bool WaitForLock(int fd) {
  int polls = 0;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    EndIfSignalled(fd);
    if (++polls == kPollsBeforeNotice && g_notice) g_notice(true);
    PollPause();
    EndIfSignalled(fd);
  }
  if (polls >= kPollsBeforeNotice && g_notice) g_notice(false);
  return true;
}

}  // namespace

// A directory that cannot be opened or locked is worked on without the lock,
// as the program did before there was one.
BoardLock::BoardLock() {
  if (g_depth++ > 0) return;
  fd_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0 && !WaitForLock(fd_)) {
    close(fd_);
    fd_ = -1;
  }
  if (!g_taken) return;
  try {
    g_taken();
  } catch (...) {  // a fatal report that unwinds (the tests' way) must not leave the lock held
    this->~BoardLock();
    throw;
  }
}

BoardLock::~BoardLock() {
  if (fd_ >= 0) close(fd_);
  if (g_depth > 0) --g_depth;
}

void SetLockWaitNotice(void (*notice)(bool waiting)) { g_notice = notice; }
void SetLockWaitInterrupt(void (*interrupt)()) { g_interrupt = interrupt; }
void SetLockWaitKeyboard(void (*look)()) { g_keyboard = look; }
void SetLockTakenHook(void (*taken)()) { g_taken = taken; }
