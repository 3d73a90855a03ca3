// The board lock as the core takes it for each step that changes the board's
// files: the directory lock of the current directory with the face's waits,
// one per process (nested steps share it). Every outermost taking first
// settles what a clear that another copy left half done, so nothing that
// waited for that copy acts on its leftovers.
#pragma once
#include "core/board.h"

class BoardLock {
 public:
  // Refuse: a board that cannot be locked ends the step through the face's
  // refusal, unless QMPARCEL_LOCK=off says to work without the lock. Try:
  // such a board is given no lock and held() says so.
  enum class Unlockable { Refuse, Try };
  explicit BoardLock(Board& board, Unlockable unlockable = Unlockable::Refuse);
  ~BoardLock();
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;

  // True when the step may change the board: the lock is held, or the
  // sysop has turned it off.
  bool held() const { return hold_.held; }

 private:
  // The taking itself, so that its release runs even when what follows the
  // taking (the settling) ends in a report that unwinds.
  struct Hold {
    Board* board = nullptr;  // null: nothing to let go
    bool outermost = false;
    bool held = false;
    ~Hold();
  };
  static Hold Take(Board& board, Unlockable unlockable);
  Hold hold_;
};
