// The board lock as the core takes it for each step that changes the board's
// files: the lock file of the current directory with the face's waits, one
// per process (nested steps share it). It only locks: what a step of
// another copy left half done is settled by the change that takes it
// (core/board_change.h).
#pragma once
#include <string>

#include "core/board.h"

class BoardLock {
 public:
  BoardLock() = default;
  ~BoardLock() { Release(); }
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

  // How a board that cannot be locked is met: Refuse gives a refusal (unless
  // QMPARCEL_LOCK=off says to work without the lock); Settle goes on
  // without it, for the settling at start-up, which makes the lock file
  // where it may; Try goes on without it and makes nothing, for a reader
  // that only waits for another copy's step.
  enum class Unlockable { Refuse, Settle, Try };
  // Take the lock, waiting while another copy holds it (the face hears of a
  // wait of about a second): Done, Interrupted, Busy, or Refused.
  Outcome Take(Board& board, Unlockable unlockable = Unlockable::Refuse);
  // True for the first taking of this process, which settles the board.
  bool outermost() const { return outermost_; }
  // True while taken (or taken as none, where the lock is off).
  bool taken() const { return board_ != nullptr; }
  void Release();

 private:
  Board* board_ = nullptr;
  bool outermost_ = false;
};

// Why the lock cannot be had, in words: err as the lock file's calls gave
// it, part the file or directory it concerns (platform/lock_file.h).
std::string LockTroubleWords(int err, const char* part);
