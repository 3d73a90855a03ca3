// The file work of A, G, C, D and V, with the operator's answers passed in.
// Each change is one BoardChange: under the board lock, on the files as they
// are at that moment, and with QMRL.LST leased, so neither another copy of
// the program nor the board's own software ever makes an entry vanish.
#include "core/flag_ops.h"

#include <algorithm>

#include "core/board_change.h"
#include "core/history.h"
#include "platform/text.h"

namespace {

// Entries written or copied per system call: 36 KB.
constexpr size_t kBlockEntries = 512;

// "FILES\NEWS.ZIP, delete YES": the file and the answer of an entry.
std::string FlaggedFileText(const FlagEntry& entry) {
  return std::string(entry.FileToSend.view()) + ", delete " + std::string(entry.DeleteFlag.view());
}

// The step begun and the list opened at its end (made when missing); a
// failure to open is told with the caller's place.
Outcome BeginAppend(BoardChange& change, Site place) {
  int code = 0;
  if (Outcome o = change.Begin(); !o.ok()) return o;
  if (Outcome o = change.Open(Opening::Append, code); !o.ok()) return o;
  return code != dos::kOk ? Checked(code, place) : Outcome{};
}

// One entry per name, made and written at the list's end a block at a
// time (one block of memory, filled again for each), stopping between two
// blocks when the face asks; done counts what was written.
Outcome AppendBlocks(Board& board, BoardChange& change, const std::vector<std::string>& names,
                     std::string_view file_to_send, uint8_t delete_answer, GroupAppend& done) {
  std::vector<FlagEntry> block;
  block.reserve(std::min(kBlockEntries, names.size()));
  for (size_t at = 0; at < names.size(); at += block.size()) {
    if ((done.stopped = StopAsked(board))) break;
    block.clear();
    for (size_t i = at; i < names.size() && block.size() < kBlockEntries; ++i)
      block.push_back(
          FillFlag(FoldUpper(std::string_view(names[i]).substr(0, kNameCapacity)), file_to_send, delete_answer));
    if (Outcome o = change.Append(block.data(), block.size() * sizeof(FlagEntry)); !o.ok()) return o;
    done.written += static_cast<int64_t>(block.size());
  }
  return Outcome{};
}

// Copy every entry that taken does not match into scratch, a block of kept
// entries per write rather than one write per entry; the number left out.
Outcome CopyAllBut(dos::File& list, const TakenEntries& taken, dos::File& scratch, int64_t& removed) {
  std::vector<FlagEntry> in(kBlockEntries), kept;
  kept.reserve(kBlockEntries);
  int64_t left = 0;
  if (Outcome o = FlagCount(list, left); !o.ok()) return o;
  for (size_t got = 0; left > 0; left -= static_cast<int64_t>(got)) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, kBlockEntries));
    if (Outcome o = ReadFlags(list, in.data(), want, got); !o.ok()) return o;
    if (got < want) return Checked(dos::kShortRead, Site{Subsystem::Flags, 4});  // the list was cut meanwhile
    kept.clear();
    for (size_t i = 0; i < got; ++i) {
      if (taken.Matches(in[i]))
        ++removed;
      else
        kept.push_back(in[i]);
    }
    if (Outcome o = WriteFlags(scratch, kept.data(), kept.size()); !o.ok()) return o;
  }
  return Outcome{};
}

// The scratch copy, made afresh: whatever has that name is removed first,
// and what cannot be removed the exclusive create refuses.
Outcome CreateScratch(dos::File& scratch) {
  dos::DeleteOwn(kScratchName);
  return Checked(dos::CreateOwn(scratch, kScratchName, kEntryBytes), Site{Subsystem::Flags, 0x30});
}

// QMRL.NEW made whole and on disk: the kept entries, the old list's
// permissions and owners (the board's other programs must still be able to
// read its successor). One that could not be made whole is removed again.
Outcome WriteKept(dos::File& list, const TakenEntries& taken, int64_t& removed) {
  dos::File scratch;
  if (Outcome o = CreateScratch(scratch); !o.ok()) return o;
  Outcome o = CopyAllBut(list, taken, scratch, removed);
  if (o.ok()) o = Checked(dos::CopyOwnerAndMode(list, scratch), Site{Subsystem::Flags, 0x34});
  const Outcome closed = Checked(dos::Close(scratch), Site{Subsystem::Flags, 0x31});
  if (o.ok()) o = closed;
  if (!o.ok()) dos::DeleteOwn(kScratchName);
  return o;
}

// The history's words for a removed list: how many entries it held.
std::string DeletedListText(const BoardChange& change) {
  const std::optional<int64_t> count = change.Count();
  return count ? "deleted, " + EntriesText(*count) : "deleted";
}

// The history's words for entries taken out: "removed 3 entries of BOB",
// and "for FILES\\NEWS.TXT" where one file's entries were.
std::string RemovedText(const TakenEntries& taken, int64_t removed) {
  std::string words = "removed " + EntriesText(removed) + " of " + std::string(taken.name.view());
  if (taken.file) words += " for " + std::string(taken.file->view());
  return words;
}

// C and remove: the entries taken matches go, the rest is written whole to
// QMRL.NEW, which takes the list's place, the list as it was staying as
// QMRL.BAK. With rotate_when_none false a list without such an entry is left
// exactly as it is, QMRL.BAK included, and a missing list is not made.
Outcome RemoveEntries(Board& board, ChangeKind kind, const TakenEntries& taken, bool rotate_when_none,
                      ClearOutcome& outcome) {
  outcome = ClearOutcome{};
  BoardChange change(board, kind, kListName);
  int code = 0;
  if (Outcome o = change.Begin(); !o.ok()) return o;
  // A clear that may change nothing makes no list either: whether there is
  // one is asked under the lock, as another copy may delete it meanwhile.
  if (Outcome o = change.Open(rotate_when_none ? Opening::Replace : Opening::ReplaceIfAny, code); !o.ok()) return o;
  if (code == dos::kFileNotFound && !rotate_when_none) return change.Commit();
  if (code != dos::kOk) return Checked(code, Site{Subsystem::Flags, 0x0B});
  if (Outcome o = WriteKept(change.file(), taken, outcome.removed); !o.ok()) return o;
  if (outcome.removed == 0 && !rotate_when_none) {
    dos::DeleteOwn(kScratchName);
    return change.Commit();
  }
  if (Outcome o = change.Keep(RemovedText(taken, outcome.removed)); !o.ok()) return o;
  if (Outcome o = change.PutInPlace(kScratchName); !o.ok()) return o;
  outcome.rotated = true;
  return change.Commit();
}

}  // namespace

bool TakenEntries::Matches(const FlagEntry& entry) const {
  return entry.Name == name && (!file || entry.FileToSend == *file);
}

FileCheck CheckFileToSend(std::string_view file_to_send) {
  dos::File file;
  const int code = dos::Open(file, file_to_send, dos::Access::ReadWrite, 1);
  if (code != dos::kOk) return FileCheck{false, code, dos::LastFailure()};
  dos::Close(file);  // nothing was written through it: a close that fails loses nothing
  return FileCheck{true, 0, {}};
}

Outcome MakeFlagListIfMissing(Board& board) {
  if (dos::OwnFileExists(kListName)) return Outcome{};
  BoardChange change(board, ChangeKind::Add, kListName);
  if (Outcome o = BeginAppend(change, Site{Subsystem::Flags, 8}); !o.ok()) return o;
  return change.Commit();
}

Outcome AppendUserFlag(Board& board, std::string_view name, std::string_view file_to_send, uint8_t delete_answer,
                       AppendResult& result) {
  const FlagEntry entry = FillFlag(name, file_to_send, delete_answer);
  result = AppendResult::NothingToWrite;
  if (entry.Name.empty() || entry.FileToSend.empty()) return Outcome{};
  BoardChange change(board, ChangeKind::Add, kListName);
  int64_t count = 0;
  if (Outcome o = BeginAppend(change, Site{Subsystem::Flags, 9}); !o.ok()) return o;
  if (Outcome o = FlagCount(change.file(), count); !o.ok()) return o;
  result = count >= kMaxEntries ? AppendResult::ListFull : AppendResult::Written;
  if (result == AppendResult::ListFull) return change.Commit();
  if (Outcome o = change.Append(&entry, sizeof entry); !o.ok()) return o;
  return change.Commit("added 1 entry: " + std::string(entry.Name.view()) + ", " + FlaggedFileText(entry));
}

Outcome AppendGroupFlags(Board& board, const std::vector<std::string>& names, std::string_view file_to_send,
                         uint8_t delete_answer, char group, GroupAppend& done) {
  done = GroupAppend{};
  BoardChange change(board, ChangeKind::AddGroup, kListName);
  int64_t count = 0;
  if (Outcome o = BeginAppend(change, Site{Subsystem::Flags, 0x0A}); !o.ok()) return o;
  if (Outcome o = FlagCount(change.file(), count); !o.ok()) return o;
  done.free = std::max<int64_t>(0, kMaxEntries - count);
  done.list_full = static_cast<int64_t>(names.size()) > done.free;
  if (done.list_full) return change.Commit();
  if (Outcome o = AppendBlocks(board, change, names, file_to_send, delete_answer, done); !o.ok()) return o;
  if (done.written == 0) return change.Commit();
  const std::string from = group != 0 ? " from QMRLGRP." + std::string(1, group) : "";
  return change.Commit("added " + EntriesText(done.written) + from + ": " +
                       FlaggedFileText(FillFlag("", file_to_send, delete_answer)));
}

Outcome ClearUser(Board& board, std::string_view target, bool rotate_when_none, ClearOutcome& outcome) {
  return RemoveEntries(board, ChangeKind::Clear, TakenEntries{BoundedText<kNameCapacity>(target), std::nullopt},
                       rotate_when_none, outcome);
}

Outcome RemoveUserFile(Board& board, std::string_view target, std::string_view file_to_send, ClearOutcome& outcome) {
  return RemoveEntries(board, ChangeKind::Remove,
                       TakenEntries{BoundedText<kNameCapacity>(target), BoundedText<kFileCapacity>(file_to_send)},
                       false, outcome);
}

Outcome DeleteFlagList(Board& board, int& code) {
  BoardChange change(board, ChangeKind::DeleteAll, kListName);
  if (Outcome o = change.Begin(); !o.ok()) return o;
  if (Outcome o = change.Open(Opening::Remove, code); !o.ok() || code != dos::kOk) return o;
  if (Outcome o = change.Keep(DeletedListText(change)); !o.ok()) return o;
  if (Outcome o = change.Remove(code); !o.ok()) return o;
  return change.Commit();
}

Outcome ReadAllFlags(Board& board, FlagEntries& entries, int& code) {
  dos::File list;
  int64_t count = 0;
  size_t got = 0;
  if (Outcome o = OpenBesideSteps(board, list, kListName, dos::Access::ReadOnly, kEntryBytes, code);
      !o.ok() || code != 0)
    return o;
  Outcome o = FlagCount(list, count);
  if (o.ok()) {
    entries.block = BlockMemory(static_cast<size_t>(count) * sizeof(FlagEntry));
    if (count > 0) o = ReadFlags(list, static_cast<FlagEntry*>(entries.block.data()), static_cast<size_t>(count), got);
    entries.count = got;
  }
  const Outcome closed = CloseFlagList(list);
  return o.ok() ? closed : o;
}

Outcome CountFlagsForView(Board& board, int64_t& count) {
  dos::File list;
  int code = 0;
  count = 0;
  if (Outcome o = OpenBesideSteps(board, list, kListName, dos::Access::ReadOnly, kEntryBytes, code); !o.ok()) return o;
  if (code == dos::kFileNotFound) {
    // Made empty as the view always made it; where it cannot be (a
    // read-only disk or directory) the view shows an empty list.
    const Outcome made = MakeFlagListIfMissing(board);
    if (made.kind == Outcome::Kind::Failed) NoteFailure(board, made.code, made.failure);
    if (!made.ok()) return made.kind == Outcome::Kind::Failed ? Outcome{} : made;
    code = dos::OpenOwn(list, kListName, dos::Access::ReadOnly, kEntryBytes);  // another copy may have added meanwhile
    if (code == dos::kFileNotFound) return Outcome{};
  }
  if (code != dos::kOk) return Checked(code, Site{Subsystem::Flags, 0x0F});
  Outcome o = FlagCount(list, count);
  const Outcome closed = CloseFlagList(list);
  return o.ok() ? closed : o;
}

Outcome ReadFlagPage(Board& board, int64_t first, FlagEntry* page, size_t wanted, size_t& got) {
  dos::File list;
  int code = 0;
  got = 0;
  if (Outcome o = OpenBesideSteps(board, list, kListName, dos::Access::ReadOnly, kEntryBytes, code); !o.ok()) return o;
  if (code == dos::kFileNotFound) return Outcome{};  // deleted during the pause: nothing more to show
  if (code != dos::kOk) return Checked(code, Site{Subsystem::Flags, 0x10});
  Outcome o = ReadFlagsAt(list, first, page, wanted, got);
  const Outcome closed = CloseFlagList(list);
  return o.ok() ? closed : o;
}
