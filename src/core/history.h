// Every change to the program's own files recorded, so that none is final:
// one journal line per change, and before a file is replaced or removed the
// file as it was, kept as the change's snapshot. A step records its change
// through one ChangeRecord, under the board lock it holds; a history that
// cannot be written is told to the face once per run, and the change goes on
// without its record (a restore, which could not be taken back unrecorded,
// is refused instead).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/history_store.h"
#include "platform/dos_file.h"
#include "platform/private_dir.h"

// The changes, each named by the command that made it on its face.
enum class ChangeKind { Add, AddGroup, Clear, DeleteAll, CreateGroup, Purge, Restore, Remove };
// "A" on the screen, "add" on the command line, and so on.
std::string_view CommandName(ChangeKind kind, Face face);

// "1 entry", "3 entries"; "1 name", "3 names".
std::string EntriesText(int64_t count);
std::string NamesText(int64_t count);

// What one step records of its change: the history's directory opened once,
// its journal opened once (its end read through that descriptor, its line
// written through it), its snapshots listed once.
//
// For a change that only adds (A, G, N): Added() once the change is on disk.
// For one that replaces or removes a file: Keep() before it (the pending
// record and the snapshot, both on disk), then Finish(made) after it. A
// record dropped without Finish leaves its pending record, which the next
// taking of the lock settles by what the files show.
class ChangeRecord {
 public:
  explicit ChangeRecord(Board& board) : board_(&board) {}
  ~ChangeRecord();
  ChangeRecord(const ChangeRecord&) = delete;
  ChangeRecord& operator=(const ChangeRecord&) = delete;

  // A change that only adds, once it is on disk: its line.
  void Added(ChangeKind kind, std::string_view file, std::string_view change);
  // Before a change that replaces or removes file (open as open, found by
  // its name where that is null; none there: kept as none, which a restore
  // takes back by removing the file again), of which size bytes were read:
  // the record and the snapshot, on disk. False when nothing is kept (the
  // history is off, or could not be written: told once, and kept in why()).
  bool Keep(ChangeKind kind, std::string_view file, const dos::File* open, int64_t size, std::string change);
  // After the change: made, its line goes into the journal (old snapshots
  // pruned) and the record is cleared; not made, the snapshot and the record
  // go, as nothing changed.
  void Finish(bool made);
  // The same, made or not as the files show it (a step that failed half way).
  void FinishAsFilesShow();
  // The change's number once kept; 0 when the history keeps nothing for it.
  int64_t number() const { return pending_ ? pending_->line.number : 0; }
  // The history directory, open once Keep() or Open() said yes (-1 before).
  int dir() const { return dir_.fd(); }
  // Open the history for this step (made when it is not there yet); false,
  // told once, when it cannot be had or is off.
  bool Open();
  // For a change that is refused when it cannot be recorded (a restore): a
  // history that cannot be had, or a record that cannot be kept, is not
  // told but only kept in why(), for the refusal to give.
  void RecordNeeded() { record_needed_ = true; }
  // Why the history could not be written for this step; empty while it could.
  const std::string& why() const { return why_; }
  // The whole journal's bytes, read through the step's own descriptor, and
  // the snapshots as listed for the step.
  int ReadAll(BlockMemory& journal, size_t& size);
  const std::vector<Snapshot>& Snapshots() const { return snapshots_; }

 private:
  bool Fail(const std::string& why, bool made = false);
  Board* board_;
  HistoryDir dir_;
  bool opened_ = false, usable_ = false, record_needed_ = false;
  std::string why_;
  private_dir::Appender journal_;
  JournalEnd end_;
  std::vector<Snapshot> snapshots_;  // listed once, oldest first; this change's own added when kept
  std::optional<PendingChange> pending_;
};

// True when a run ended in the middle of a change that is still to be
// settled (a look at one file, no lock taken).
bool ChangePending(const Board& board);
// The change a run ended in the middle of, for the lock's settling: none
// when there is none (a record that is not whole, or that names anything but
// one of the program's own files, is cleared and gives none). dir gets the
// history directory, open.
std::optional<PendingChange> TakePending(Board& board, HistoryDir& dir);
// Whether that change was made: the file is no longer the one kept (or,
// where none was, one is there now).
bool Happened(const PendingChange& pending);
// Its end, made as Happened told: made, its line (unless a run that ended
// after writing it left the record); not made, its snapshot goes. The
// record is cleared.
void SettleRecorded(Board& board, HistoryDir& dir, const PendingChange& pending, bool made);
