// What a step that stopped half way left on the board, found by what its
// files show and settled under the board lock before anything else changes:
// a clear caught between its names, a change recorded only half, what
// another program appended to a file the stopped step had replaced.
#pragma once
#include "core/board.h"

// What a clear that stopped half way left. Unfinished: QMRL.BAK and
// QMRL.NEW without QMRL.LST (a clear that renamed the list away first, as
// the board's DOS programs do, stopped between its renames). Linked: QMRL.NEW
// beside a QMRL.LST that QMRL.BAK is a second name of (a clear of ours
// stopped between keeping the backup and putting the new list in place).
// StaleScratch: any other QMRL.NEW beside QMRL.LST, a scratch copy that never
// got its name. Only the program's own regular files count.
enum class ClearLeftover { None, Unfinished, Linked, StaleScratch };
ClearLeftover FindClearLeftover();

// With the lock held: finish a clear that stopped after its backup was kept
// (QMRL.NEW becomes QMRL.LST), remove a stale scratch copy, and end a change
// that a run left half recorded (its line, or its snapshot dropped), with
// what another program appended to the file it replaced carried over.
Outcome SettleBoard(Board& board);
// At start-up: the same, taking the lock only when there is something to
// settle (a board that cannot be locked is left as it is: its first change
// will say why).
Outcome SettleAtStart(Board& board);
