// The lock is flock(2) on the board directory itself (platform/dir_lock.h):
// the kernel drops it when the process ends in any way, no lock file is ever
// left behind, and the descriptor also serves the directory's syncs.
#include "core/board_lock.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/flag_ops.h"
#include "platform/dir_lock.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/work_dir.h"

namespace {

void Notice(void* user, bool waiting) {
  Board& board = *static_cast<Board*>(user);
  board.callbacks->wait(board.user, WaitNotice{WaitKind::AnotherCopy, waiting, {}, {}});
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
[[noreturn]] void RefuseUnlockable(Board& board, int err) {
  const std::string words = "could not lock the board directory " + CurrentDirectoryShown() + ": " +
                            std::string(strerror(err)) +
                            "; two copies changing it unlocked lose entries, so nothing is changed. If only one "
                            "copy of qmparcel ever runs on this board, set QMPARCEL_LOCK=off to work without the lock";
  board.callbacks->refused(board.user, dos::ErrnoCode(err), Site{Subsystem::Host, 0x30}, words);
  ExitProgram(dos::ErrnoCode(err));
}

WaitHooks LockWaitHooks(Board& board) { return WaitHooks{&board, Notice, board.keyboard_fd, Look, Ending}; }

}  // namespace

BoardLock::Hold BoardLock::Take(Board& board, Unlockable unlockable) {
  if (board.lock_depth > 0) {
    ++board.lock_depth;
    return Hold{&board, false, true};
  }
  const int fd = OpenCurrentDirectory();
  const int err = fd < 0 ? errno : LockDirectory(fd, LockWaitHooks(board));
  if (err == EINTR) {
    close(fd);
    board.callbacks->interrupted(board.user);
    ExitProgram(255);
  }
  if (err != 0 && !board.lock_off) {
    if (fd >= 0) close(fd);
    if (unlockable == Unlockable::Try) return Hold{};
    RefuseUnlockable(board, err);
  }
  board.lock_depth = 1;
  board.lock_fd = fd;
  dos::SetBoardDirectory(fd);
  dos::BeginLookupStep();  // no other copy changes the board's files until the lock is let go
  return Hold{&board, true, true};
}

BoardLock::Hold::~Hold() {
  if (board == nullptr || --board->lock_depth > 0) return;
  dos::EndLookupStep();
  dos::SetBoardDirectory(-1);
  if (board->lock_fd >= 0) close(board->lock_fd);
  board->lock_fd = -1;
}

BoardLock::BoardLock(Board& board, Unlockable unlockable) : hold_(Take(board, unlockable)) {
  if (hold_.outermost) SettleHeldBoard(board);
}

BoardLock::~BoardLock() = default;
