// The history as its readers see it: each change of the journal with what
// became of its snapshot, for the command line's history and restore, and
// the state of the whole for check. Reading takes no lock, unless a change
// is still to be settled.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/history_store.h"
#include "core/journal_line.h"
#include "platform/block_memory.h"

enum class SnapshotState {
  None,          // the change only added: nothing to take back with restore
  Kept,          // restore puts the file back
  Pruned,        // removed by the retention
  Missing,       // removed by hand
  NoFileBefore,  // a restore put the file where there was none: restore removes it
};

struct HistoryEntry {
  JournalLine line;
  SnapshotState snapshot = SnapshotState::None;
};

// A change as the listing holds it: its line where it stands in the
// journal's bytes, taken apart again (SplitJournalLine) as it is written out.
struct HistoryItem {
  std::string_view text;  // the journal line, without its line feed
  int64_t number = 0;
  SnapshotState snapshot = SnapshotState::None;
};

struct HistoryListing {
  BlockMemory journal;             // the bytes the items point into
  std::vector<HistoryItem> items;  // oldest first
  std::vector<int64_t> bad_lines;  // journal lines that are no change (cut, edited by hand)
  std::string why;                 // why the history could not be read; empty when it could
};
// Every change the journal holds. A change that a run left half recorded
// is settled first, under the lock.
HistoryListing ReadHistory(Board& board);
// The same through dir, left open for the caller's further reading (-1
// where the history could not be opened).
HistoryListing ReadHistory(Board& board, HistoryDir& dir);
// The listing of journal bytes already read (their memory handed over),
// beside the snapshots there are.
HistoryListing ListingOf(BlockMemory&& journal, size_t size, const std::vector<Snapshot>& snapshots);
// The change of that number, as a line of its own; none when the journal has none.
std::optional<HistoryEntry> FindChange(const HistoryListing& listing, int64_t number);

// What check tells of the history, changing nothing.
struct HistoryStatus {
  std::string place;   // the history directory, a full path
  bool off = false;    // QMPARCEL_HISTORY=off
  bool there = false;  // made by a first change
  int64_t snapshots = 0, bytes = 0;
  std::string unwritable;  // why a change could not be recorded; empty when it could
  std::vector<int64_t> bad_lines, missing;
  bool pending = false;  // a change that a run left half recorded
};
HistoryStatus LookAtHistory(const Board& board);
