// The lock is a write lock on the board's lock file (platform/lock_file.h):
// the kernel drops it when the process ends in any way, and nothing is to
// clean up. The board directory's own descriptor, held beside it, serves
// the directory's syncs.
#include "core/board_lock.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/lock_file.h"
#include "platform/text.h"
#include "platform/work_dir.h"

namespace {

void Notice(void* user, bool waiting, WaitEnd end) {
  Board& board = *static_cast<Board*>(user);
  board.callbacks->wait(board.user, WaitNotice{WaitKind::AnotherCopy, waiting, end == WaitEnd::Done, {}, {}});
}
void Look(void* user) {
  Board& board = *static_cast<Board*>(user);
  if (board.callbacks->look) board.callbacks->look(board.user);
}
bool Ending(void* user) {
  Board& board = *static_cast<Board*>(user);
  return board.callbacks->ending(board.user);
}

// The directory as the operator would look for it.
std::string CurrentDirectoryShown() {
  const std::string path = CurrentDirectoryPath();
  return path.empty() ? std::string("the current directory") : PrintableAscii(path);
}

// Two copies on a board without the lock lose each other's entries, so no
// step changes it until the sysop says that only one copy runs there.
Outcome UnlockableBoard(int err, const char* part) {
  return RefusedWith(dos::ErrnoCode(err), Site{Subsystem::Host, 0x30},
                     "could not lock the board directory " + CurrentDirectoryShown() + ": " +
                         LockTroubleWords(err, part) +
                         "; two copies changing it unlocked lose entries, so nothing is changed. If only one "
                         "copy of qmparcel ever runs on this board, set QMPARCEL_LOCK=off to work without the lock");
}

WaitHooks LockWaitHooks(Board& board) {
  WaitHooks hooks{&board, Notice, board.keyboard_fd, Look, Ending};
  hooks.limit_ms = board.wait_limit_ms;
  return hooks;
}

// Open the lock file and lock it: 0 with fd its descriptor, or the errno
// (fd then -1). A lock file that was removed or replaced while the lock was
// waited for is opened anew, as the next copy will find that one.
int LockTheBoard(Board& board, int dir, bool make, int& fd, const char*& part) {
  for (int tries = 0;; ++tries) {
    fd = OpenLockFile(dir, make, part);
    if (fd < 0) return errno;
    const int err = LockFile(fd, LockWaitHooks(board));
    if (err == 0 && (tries == 2 || LockFileStillNamed(dir, fd))) return 0;
    CloseLockDescriptor(fd);
    fd = -1;
    if (err != 0) return err;
  }
}

}  // namespace

std::string LockTroubleWords(int err, const char* part) {
  const std::string name = part;
  const bool dir = name == kLockDirName;
  if (err == ELOOP) return name + " is a symbolic link, not " + (dir ? "a directory" : "a file");
  if (err == ENOTDIR && dir) return name + " is not a directory";
  if (err == EISDIR || err == EINVAL) return name + " is not a regular file";
  if (err == EACCES || err == EPERM || err == EROFS)
    return name + " cannot be made or opened" + (dir ? "" : " for writing") + " (" + strerror(err) + ")";
  return std::string(kLockFileName) + " cannot be locked here (" + strerror(err) + ")";
}

// Nothing is changed on a read-only board, so a lock file that cannot be
// made there is no reason to refuse: every write fails with 150.
Outcome BoardLock::Take(Board& board, Unlockable unlockable) {
  Release();
  if (board.lock_depth > 0) {
    ++board.lock_depth;
    board_ = &board;
    return Outcome{};
  }
  const int dir = OpenBoardDirectory();
  int fd = -1;
  const char* part = kLockFileName;
  const int err = LockTheBoard(board, dir, unlockable != Unlockable::Try, fd, part);
  const bool go_on =
      err == 0 || (err == EROFS && ReadOnlyBoard(dir)) || (board.lock_off && err != EINTR && err != ETIMEDOUT);
  if (!go_on) {
    CloseLockDescriptor(dir);
    if (err == EINTR) return Interrupted();
    if (err == ETIMEDOUT) return BusyWith("another qmparcel is changing this board's files");
    return unlockable == Unlockable::Refuse ? UnlockableBoard(err, part) : Outcome{};
  }
  board.lock_depth = 1;
  board.lock_fd = fd;  // -1 where the lock is off
  board.board_dir_fd = dir;
  dos::SetBoardDirectory(dir);
  dos::BeginLookupStep();  // no other copy changes the board's files until the lock is let go
  board_ = &board;
  outermost_ = true;
  return Outcome{};
}

void BoardLock::Release() {
  Board* board = board_;
  board_ = nullptr;
  outermost_ = false;
  if (board == nullptr || --board->lock_depth > 0) return;
  dos::EndLookupStep();
  dos::SetBoardDirectory(-1);
  CloseLockDescriptor(board->lock_fd);
  CloseLockDescriptor(board->board_dir_fd);
  board->lock_fd = -1;
  board->board_dir_fd = -1;
}
