// Every change to the program's own files recorded, so that none is final:
// one journal line per change, and before a file is replaced or removed the
// file as it was, kept as the change's snapshot. Called under the board lock
// the change holds; a history that cannot be written is told to the face
// once per run, and the change goes on without its record.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/board.h"
#include "core/history_store.h"
#include "platform/dos_file.h"

// The changes, each named by the command that made it on its face.
enum class ChangeKind { Add, AddGroup, Clear, DeleteAll, CreateGroup, Purge, Restore };
// "A" on the screen, "add" on the command line, and so on.
std::string_view CommandName(ChangeKind kind, Face face);

// "1 entry", "3 entries"; "1 name", "3 names".
std::string EntriesText(int64_t count);
std::string NamesText(int64_t count);

// A change that only adds (A, G, N and the command line's add and group
// create), once it is on disk: its line.
void RecordChange(Board& board, ChangeKind kind, std::string_view file, std::string_view change);

// A change that replaces or removes a file, recorded around it.
class KeptChange {
 public:
  // Before the change: the file (open as open, or found by its name where
  // that is null) kept as the snapshot of the change, and its line made
  // ready. A file that is not there is kept as none: a restore puts it there.
  KeptChange(Board& board, ChangeKind kind, std::string_view file, const dos::File* open, std::string change);
  ~KeptChange() { Finish(); }
  KeptChange(const KeptChange&) = delete;
  KeptChange& operator=(const KeptChange&) = delete;
  // After the change, made or failed: a file that is no longer the one
  // kept gets the change's line (and old snapshots are pruned); one that
  // is still the same file loses its snapshot again, as nothing changed.
  void Finish();
  // The change's number; 0 when the history keeps nothing for it.
  int64_t number() const { return pending_ ? pending_->line.number : 0; }
  // The history directory, open while the change is recorded (for a restore).
  int dir() const { return dir_.fd(); }

 private:
  void Begin(ChangeKind kind, std::string_view file, const dos::File* open, std::string change);
  Board* board_;
  HistoryDir dir_;
  std::optional<PendingChange> pending_;
};

// True when a run ended in the middle of a change that is still to be
// settled (a look at one file, no lock taken).
bool ChangePending(const Board& board);
// Under the lock, before anything else changes: a change that a run ended
// in the middle of gets its line when it was made; when it was not, its
// snapshot goes.
void SettlePendingChange(Board& board);
