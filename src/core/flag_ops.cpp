// The file work of A, G, C, D and the settling of a clear, with the
// operator's answers passed in. Each change is made under the board lock, on
// the files as they are at that moment, and with QMRL.LST leased, so neither
// another copy of the program nor the board's own software ever makes an
// entry vanish.
#include "core/flag_ops.h"

#include <optional>

#include "core/board_lock.h"
#include "core/file_lease.h"
#include "core/history.h"
#include "platform/dos_file.h"
#include "platform/private_dir.h"
#include "platform/text.h"

namespace {

constexpr size_t kBlockEntries = 512;

// Under the lock: the file that is QMRL.LST now, found by name (made when it
// is not there) and leased; its entry count.
int64_t OpenListLeased(Board& board, FlagFile& list, FileLease& lease) {
  for (;;) {
    OpenList(board, list, dos::Access::ReadWrite, IfMissing::Create);
    lease.Take(board, list.file);
    if (LeaseStillNamed(lease, list.file, kListName)) return FlagCount(list);
    lease.Release();
    CloseFlags(list);
  }
}

// The end of a leased step: what was written on disk while the lease still
// holds other openers back, then the lease given up and the file closed.
void FinishLeased(FlagFile& list, FileLease& lease) {
  if (list.file.written) Must(*list.board, dos::Sync(list.file), Site{Subsystem::Flags, 0x46});
  lease.Release();
  if (list.file.written) {
    CloseFlags(list);
    return;
  }
  // Only read (a clear's old list, now the backup): a close that fails
  // loses nothing, and Linux frees the descriptor anyway.
  dos::Close(list.file);
}

// Copy every entry whose name is not target into scratch, a block of kept
// entries per write rather than one write per entry; the number left out.
int64_t CopyAllBut(FlagFile& list, const BoundedText<kNameCapacity>& target, FlagFile& scratch) {
  std::vector<FlagEntry> block;
  block.reserve(kBlockEntries);
  const int64_t count = FlagCount(list);
  int64_t removed = 0;
  for (int64_t i = 0; i < count; ++i) {
    ReadFlag(list);
    if (FlagRec.Name == target) {
      ++removed;
      continue;
    }
    block.push_back(FlagRec);
    if (block.size() == kBlockEntries) {
      WriteFlags(scratch, block.data(), block.size());
      block.clear();
    }
  }
  if (!block.empty()) WriteFlags(scratch, block.data(), block.size());
  return removed;
}

// Put the complete scratch copy in place of the list. The old backup goes
// only now, once the copy is on disk, so a clear that fails on the way
// leaves the list and its backup as they were.
void Rotate(Board& board) {
  dos::DeleteOwn(kBackupName);  // a missing backup is normal; one that stays makes the rename refuse
  Must(board, dos::Rename(kListName, kBackupName), Site{Subsystem::Flags, 0x32});
  Must(board, dos::Rename(kScratchName, kListName), Site{Subsystem::Flags, 0x33});
}

// A step of the settling that cannot be made on a read-only disk is left:
// nothing can change there, so the stale file can never come back as a list.
void SettleStep(Board& board, int code, Site site) {
  if (code != dos::kOk && code != dos::kWriteProtected) FatalIo(board, code, site);
}

// "FILES\NEWS.ZIP, delete YES": the file and the answer of the entry in FlagRec.
std::string FlaggedFileText() {
  return std::string(FlagRec.FileToSend.view()) + ", delete " + std::string(FlagRec.DeleteFlag.view());
}

// The history's words for a removed list: how many entries it held, where
// its size can be seen without opening it again.
std::string DeletedListText(const dos::File* list) {
  const int64_t bytes = list ? private_dir::SizeOf(list->fd) : -1;
  return bytes < 0 ? "deleted" : "deleted, " + EntriesText(bytes / kEntryBytes);
}

// The whole list's bytes, read through one open, into memory that is not
// filled first (for a long list that would be a pass over every byte more).
void ReadWhole(FlagFile& list, FlagEntries& entries) {
  const auto count = static_cast<size_t>(FlagCount(list));
  entries.block = BlockMemory(count * sizeof(FlagEntry));
  entries.count = count == 0 ? 0 : ReadFlags(list, static_cast<FlagEntry*>(entries.block.data()), count);
}

}  // namespace

// The program makes its scratch copy only under the name QMRL.NEW as spelled
// here (CreateScratch removes any other spelling first), so a clear of ours
// that stopped always left that very name: it is looked for in one stat.
// Looking in every letter case listed the whole directory at every start
// and every taking of the lock.
ClearLeftover FindClearLeftover() {
  if (!dos::OwnFileExistsAsSpelled(kScratchName)) return ClearLeftover::None;
  if (!dos::NameTaken(kListName) && dos::OwnFileExists(kBackupName)) return ClearLeftover::Unfinished;
  if (dos::OwnFileExists(kListName)) return ClearLeftover::StaleScratch;
  return ClearLeftover::None;
}

// Only the program's own regular files count; anything else in their place
// (a link, a directory) is no state a clear leaves, and is left alone.
// A change of the history that a run left half recorded is settled after
// the clear, so that it looks at the list the clear left.
void SettleHeldBoard(Board& board) {
  switch (FindClearLeftover()) {
    case ClearLeftover::None: break;
    case ClearLeftover::Unfinished:
      SettleStep(board, dos::Rename(kScratchName, kListName), Site{Subsystem::Flags, 0x50});
      break;
    case ClearLeftover::StaleScratch:
      SettleStep(board, dos::DeleteOwn(kScratchName), Site{Subsystem::Flags, 0x51});
      break;
  }
  SettlePendingChange(board);
}

// Without a scratch copy or a change of the history left half recorded
// there is nothing to settle, and no lock to wait for; with one, taking the
// lock settles it (a board that cannot be locked is left as it is: its
// first change will say why).
void SettleInterruptedClear(Board& board) {
  if (!dos::OwnFileExistsAsSpelled(kScratchName) && !ChangePending(board)) return;
  BoardLock lock(board, BoardLock::Unlockable::Try);
}

FileCheck CheckFileToSend(Board& board, std::string_view file_to_send) {
  const BoundedText<kFileCapacity> stored(file_to_send);
  dos::File file;
  const int code = dos::Open(file, stored.view(), dos::Access::ReadWrite, 1);
  if (code != dos::kOk) return FileCheck{false, code, dos::LastFailure()};
  Must(board, dos::Close(file), Site{Subsystem::Flags, 0x20});
  return FileCheck{true, 0, {}};
}

AppendResult AppendUserFlag(Board& board, std::string_view name, std::string_view file_to_send,
                            uint8_t delete_answer) {
  FillFlag(name, file_to_send, delete_answer);
  if (FlagRec.Name.empty() || FlagRec.FileToSend.empty()) return AppendResult::NothingToWrite;
  BoardLock lock(board);
  FlagFile list;
  FileLease lease;
  const int64_t count = OpenListLeased(board, list, lease);
  const bool full = count >= kMaxEntries;
  if (!full) {
    SeekFlag(list, count);
    WriteFlag(list);
  }
  FinishLeased(list, lease);
  if (full) return AppendResult::ListFull;
  RecordChange(board, ChangeKind::Add, kListName,
               "added 1 entry: " + std::string(FlagRec.Name.view()) + ", " + FlaggedFileText());
  return AppendResult::Written;
}

GroupAppend AppendGroupFlags(Board& board, const std::vector<std::string>& names, std::string_view file_to_send,
                             uint8_t delete_answer, char group) {
  BoardLock lock(board);
  FlagFile list;
  FileLease lease;
  const int64_t count = OpenListLeased(board, list, lease);
  GroupAppend done;
  done.list_full = count + static_cast<int64_t>(names.size()) > kMaxEntries;
  SeekFlag(list, count);
  for (size_t i = 0; i < names.size() && !done.list_full; ++i, ++done.written) {
    if ((done.stopped = StopAsked(board))) break;
    FillFlag(FoldUpper(std::string_view(names[i]).substr(0, kNameCapacity)), file_to_send, delete_answer);
    WriteFlag(list);
  }
  FinishLeased(list, lease);
  if (done.written > 0) {
    const std::string from = group != 0 ? " from QMRLGRP." + std::string(1, group) : "";
    RecordChange(board, ChangeKind::AddGroup, kListName, "added " + EntriesText(done.written) + from + ": " + FlaggedFileText());
  }
  return done;
}

ClearOutcome ClearUser(Board& board, std::string_view target, bool rotate_when_none) {
  const BoundedText<kNameCapacity> name(target);
  BoardLock lock(board);
  // A clear that may change nothing makes no list either: whether there is
  // one is asked under the lock, as another copy may delete it meanwhile.
  if (!rotate_when_none && !dos::NameTaken(kListName)) return ClearOutcome{};
  FlagFile list, scratch;
  FileLease lease;
  OpenListLeased(board, list, lease);
  CreateScratch(board, scratch);
  ClearOutcome outcome;
  outcome.removed = CopyAllBut(list, name, scratch);
  if (outcome.removed == 0 && !rotate_when_none) {
    CloseFlags(scratch);
    Must(board, dos::DeleteOwn(kScratchName), Site{Subsystem::Flags, 0x36});
    FinishLeased(list, lease);
    return outcome;
  }
  // The new list is the old one's successor: the board's other programs
  // must still be able to read it.
  Must(board, dos::CopyOwnerAndMode(list.file, scratch.file), Site{Subsystem::Flags, 0x34});
  CloseFlags(scratch);
  // The old list becomes QMRL.BAK: one hard link more keeps it for the history.
  KeptChange kept(board, ChangeKind::Clear, kListName, &list.file,
                  "removed " + EntriesText(outcome.removed) + " of " + std::string(name.view()));
  Rotate(board);
  FinishLeased(list, lease);
  kept.Finish();
  outcome.rotated = true;
  return outcome;
}

int DeleteFlagList(Board& board) {
  BoardLock lock(board);
  std::optional<KeptChange> kept;
  const int code = DeleteLeased(board, kListName, [&](const dos::File* list) {
    kept.emplace(board, ChangeKind::DeleteAll, kListName, list, DeletedListText(list));
  });
  if (kept) kept->Finish();
  return code;
}

int ReadAllFlags(Board& board, FlagEntries& entries) {
  FlagFile list;
  if (const int code = OpenList(board, list, dos::Access::ReadOnly, IfMissing::Report); code != dos::kOk)
    return code;
  ReadWhole(list, entries);
  CloseFlags(list);
  return dos::kOk;
}
