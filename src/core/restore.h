// Putting back a file as it was before a change of the history: the list or
// a group file, copied from the change's snapshot, under the lock and beside
// the board's own programs like every change (one BoardChange); itself
// recorded as a change
// whose snapshot is the file it replaced, so a restore is taken back the
// same way.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/history_read.h"

enum class RestoreCheck {
  Ready,
  Unknown,       // no change of that number in the journal
  NoSnapshot,    // the change only added
  Pruned,        // its snapshot was removed by the retention
  Missing,       // its snapshot was removed by hand
  NotOwnFile,    // the journal names a file that is not one of the program's own
  HistoryOff,    // QMPARCEL_HISTORY=off: a restore could not be taken back
  Unrecordable,  // the history cannot be written: a restore could not be taken back
};

struct RestorePlan {
  RestoreCheck check = RestoreCheck::Unknown;
  std::string why;  // Unrecordable: in words
  HistoryEntry change;
  bool list = false;                  // the flag list (entries), else a group file (names)
  std::optional<int64_t> now, after;  // entries or names; none where there is no file
  std::vector<HistoryEntry> later;    // the changes to the same file since, which the restore takes back too
};
// What restoring change number would do; nothing is changed.
RestorePlan PlanRestore(Board& board, int64_t number);

struct RestoreDone {
  RestorePlan plan;    // as it was carried out
  int64_t number = 0;  // the restore's own change
  int code = 0;        // 2 when the file to remove again was not there
};
// Put the file back, under the lock, the plan looked at again there through
// the history that records the restore (its directory and journal opened
// once for the whole step).
Outcome Restore(Board& board, int64_t number, RestoreDone& done);
