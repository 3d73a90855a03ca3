// The lock is flock(2) on the board directory itself (platform/dir_lock.h):
// the kernel drops it when the process ends in any way, no lock file is ever
// left behind, and the descriptor also serves the directory's syncs.
#include "core/board_lock.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dir_lock.h"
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
Outcome UnlockableBoard(int err) {
  return RefusedWith(dos::ErrnoCode(err), Site{Subsystem::Host, 0x30},
                     "could not lock the board directory " + CurrentDirectoryShown() + ": " +
                         std::string(strerror(err)) +
                         "; two copies changing it unlocked lose entries, so nothing is changed. If only one "
                         "copy of qmparcel ever runs on this board, set QMPARCEL_LOCK=off to work without the lock");
}

WaitHooks LockWaitHooks(Board& board) {
  WaitHooks hooks{&board, Notice, board.keyboard_fd, Look, Ending};
  hooks.limit_ms = board.wait_limit_ms;
  return hooks;
}

}  // namespace

Outcome BoardLock::Take(Board& board, Unlockable unlockable) {
  Release();
  if (board.lock_depth > 0) {
    ++board.lock_depth;
    board_ = &board;
    return Outcome{};
  }
  const int fd = OpenCurrentDirectory();
  const int err = fd < 0 ? errno : LockDirectory(fd, LockWaitHooks(board));
  if (err != 0 && (fd < 0 || !board.lock_off || err == EINTR || err == ETIMEDOUT)) {
    if (fd >= 0) close(fd);
    if (err == EINTR) return Interrupted();
    if (err == ETIMEDOUT) return BusyWith("another qmparcel is changing this board's files");
    if (!board.lock_off) return unlockable == Unlockable::Try ? Outcome{} : UnlockableBoard(err);
  }
  board.lock_depth = 1;
  board.lock_fd = fd;  // unlocked where the lock is off, but still the board's directory for its syncs
  dos::SetBoardDirectory(board.lock_fd);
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
  if (board->lock_fd >= 0) close(board->lock_fd);
  board->lock_fd = -1;
}
