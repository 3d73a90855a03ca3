// One change to one of the program's own files (the flag list or a group
// file), held by one object from the taking of the board lock to its journal
// line, in the way of a lock file: the change is committed, or rolled back
// when the object is dropped first, and the board is left as it was. Every
// command of either face that changes a file goes through it.
//
// The calling sequence of a change that adds (A, G, N):
//
//   BoardChange change(board, ChangeKind::Add, kListName);
//   Outcome o = change.Begin();          // the lock; a step another run left half done settled
//   o = change.Open(Opening::Append, code);   // opened by name (made when missing) and leased
//   o = change.Append(bytes, size);      // at the file's end as it is then; as often as needed
//   o = change.Commit("added 1 entry: ...");  // on disk, the lease let go, the journal line
//
// and of one that replaces or removes it (C, D, P, restore):
//
//   o = change.Begin();
//   o = change.Open(Opening::Replace, code);  // or Opening::Remove
//   ... read change.file(); write the new content into a scratch file, synced ...
//   o = change.Keep("removed 3 entries of BOB");  // the snapshot and its record, on disk
//   o = change.PutInPlace(kScratchName);  // the old file as the backup; or Remove(code), or PutInPlaceFrom(...)
//   o = change.Commit();                 // late appends carried over, the journal line
//
// Each call returns the Outcome of its step; on anything but Done the caller
// returns it, and the object rolls back on its way out: a scratch file it
// made is removed, a change not made loses its snapshot, the lease and the
// lock are let go. Three rules hold for every replacing step: the file's
// name exists at every moment of the step (a program that opens it by name
// never finds it missing and makes its own); an entry that another program
// appends to the old file while the step runs, or just after (an open that
// waited for the lease gets the old file), is carried over to the live one;
// and the backup and the snapshot are the file as it was before the step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/board.h"
#include "core/board_lock.h"
#include "core/file_lease.h"
#include "core/history.h"
#include "platform/dos_file.h"

// How a change opens its file.
enum class Opening {
  Append,        // to add at its end; made empty when it is not there
  Replace,       // to read it and put a new file in its place; made empty when it is not there
  ReplaceIfAny,  // the same, but a file that is not there stays so (code 2)
  Remove,        // to remove it (2 when it is not there); one this user may not read
                 // is removed all the same, without a lease or a snapshot
};

class BoardChange {
 public:
  BoardChange(Board& board, ChangeKind kind, std::string_view name);
  ~BoardChange();
  BoardChange(const BoardChange&) = delete;
  BoardChange& operator=(const BoardChange&) = delete;

  // The file the change is of, where it is known only once the lock is
  // held (a restore reads it from the journal).
  void Name(std::string_view name) { name_ = std::string(name); }
  // Take the board lock; the first taking of this process settles what a
  // step that another run left half done (a clear between its two names, a
  // change recorded only half) first.
  Outcome Begin();
  // Open the file by name and lease it, waiting while another program has
  // it open. code is the open's DOS error number, for the caller to test (2:
  // not there, where the opening does not make it); the outcome is that of
  // the wait, or the failure of making a file that was not there.
  Outcome Open(Opening how, int& code);
  // The file as opened, and how many bytes it held once it was ours.
  dos::File& file() { return file_; }
  int64_t size_at_open() const { return size_at_open_; }
  // The entries (the list) or names (a group file) the file held once it
  // was ours, read through the step's own descriptor (a second open would
  // break its lease); none where it is not open or cannot be read.
  std::optional<int64_t> Count() const;
  // Write bytes at the file's end (it was opened to append). Should the
  // kernel have begun to break the lease (another program's open waited the
  // lease-break time), it is let go first and waited for again, so that
  // program does its work and ours goes on after it, never over it.
  Outcome Append(const void* bytes, size_t size);

  // Before a replacing step: the file as it is now kept as the change's
  // snapshot, with its record, on disk (nothing when the history keeps
  // nothing). number() is then the change's number.
  Outcome Keep(std::string words);
  int64_t number() const { return record_.number(); }
  ChangeRecord& record() { return record_; }
  // Put the scratch file (one of the program's own, whole and on disk) in
  // the file's place in one step, the old file first given the backup's
  // name too (the old backup removed only now).
  Outcome PutInPlace(std::string_view scratch);
  // The same from a file of the history's directory (a restore's copy).
  Outcome PutInPlaceFrom(int dir, const std::string& name);
  // Remove the file by name; code is the delete's DOS error number.
  Outcome Remove(int& code);
  // The end: what was written on disk, the lease let go, what another
  // program appended to the replaced file carried over, and the journal
  // line (words for a change that only added; a kept change has its own).
  Outcome Commit(std::string_view words = {});

 private:
  Outcome OpenOnce(Opening how, int& code, bool& again);
  int CopyToBackup();
  Outcome CarryLateAppends();
  void RollBack();
  Board* board_;
  ChangeKind kind_;
  std::string name_;
  BoardLock lock_;
  dos::File file_;
  FileLease lease_;
  ChangeRecord record_;
  int64_t size_at_open_ = -1;
  bool at_end_ = false;     // the file is set to take every write at its end
  bool read_only_ = false;  // opened to be removed
  bool kept_ = false, replaced_ = false, committed_ = false;
  std::string scratch_;  // a scratch file of ours to remove when rolled back
};

// Before an open that takes no lock (a reader): wait while another copy of
// the program has a step under way on the board (its lock), settling what a
// step that stopped half way left; a board that cannot be locked is not
// waited for. Done, Interrupted or Busy.
Outcome WaitForOtherCopies(Board& board);
// Open one of the program's own files without a lease, beside another
// copy's step: an open that meets that step's lease (a sharing violation,
// as the open does not block) or finds nothing where a group is being made
// whole waits for that copy's lock, and is tried once more; under this
// run's own lock no other copy's step can be under way, so the first open's
// answer stands. code is the open's DOS error number.
Outcome OpenBesideSteps(Board& board, dos::File& file, std::string_view name, dos::Access access, int32_t record_size,
                        int& code);
