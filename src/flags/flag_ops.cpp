// The file work of A, G, C, D and the start-up settling of a clear, with the
// operator's answers passed in. Each change is made under the board lock and
// on the files as they are at that moment, so another copy of the program
// working on the same board never makes an entry vanish.
#include "flags/flag_ops.h"

#include <vector>

#include "flags/flag_list.h"
#include "groups/group_file.h"
#include "platform/board_lock.h"
#include "platform/dos_file.h"
#include "shell/console.h"
#include "shell/fatal.h"

namespace {

constexpr const char* kList = "QMRL.LST";
constexpr const char* kBackup = "QMRL.BAK";
constexpr const char* kScratch = "QMRL.NEW";
constexpr size_t kBlockEntries = 512;

// Under the lock: the file that is QMRL.LST now, found by name and created
// when it is not there, positioned after its last whole entry.
void OpenListAtEnd(dos::File& list) {
  int code = dos::OpenOwn(list, kList, dos::Access::ReadWrite, sizeof(FlagEntry));
  if (code == dos::kFileNotFound) Must(dos::CreateOwn(list, kList, sizeof(FlagEntry)), Site{Subsystem::Flags, 0x45});
  else Must(code, Site{Subsystem::Flags, 0x40});
  int64_t count = 0;
  Must(dos::RecordCount(list, count), Site{Subsystem::Flags, 0x41});
  Must(dos::SeekRecord(list, count), Site{Subsystem::Flags, 0x42});
}

// Copy every entry whose name is not target into scratch, a block of kept
// entries per write rather than one write per entry; the number left out.
int64_t CopyAllBut(const BoundedText<30>& target, dos::File& scratch) {
  std::vector<FlagEntry> block;
  block.reserve(kBlockEntries);
  const int64_t count = FlagCount();
  int64_t removed = 0;
  for (int64_t i = 0; i < count; ++i) {
    ReadFlag();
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

// The scratch copy, made afresh: a stale one is removed first (what cannot
// be removed the exclusive create then refuses), so nothing that was there
// before is ever written into.
void CreateScratch(dos::File& scratch) {
  dos::DeleteOwn(kScratch);
  Must(dos::CreateOwn(scratch, kScratch, sizeof(FlagEntry)), Site{Subsystem::Flags, 0x30});
}

// Put the complete scratch copy in place of the list. The old backup goes
// only now, once the copy is on disk, so a clear that fails on the way
// leaves the list and its backup as they were.
void Rotate() {
  dos::DeleteOwn(kBackup);  // a missing backup is normal; one that stays makes the rename refuse
  Must(dos::Rename(kList, kBackup), Site{Subsystem::Flags, 0x32});
  Must(dos::Rename(kScratch, kList), Site{Subsystem::Flags, 0x33});
}

// A step of the settling that cannot be made on a read-only disk is left:
// nothing can change there, so the stale file can never come back as a list.
void SettleStep(int code, Site site) {
  if (code != dos::kOk && code != dos::kWriteProtected) FatalIo(code, site);
}

// Only the program's own regular files count; anything else in their place
// (a link, a directory) is no state a clear leaves, and is left alone. Run
// with the lock held, as its first step, so a clear another copy is running
// is never taken for a stopped one.
void SettleHeldBoard() {
  switch (FindClearLeftover()) {
    case ClearLeftover::None: break;
    case ClearLeftover::Unfinished: SettleStep(dos::Rename(kScratch, kList), Site{Subsystem::Flags, 0x50}); break;
    case ClearLeftover::StaleScratch: SettleStep(dos::DeleteOwn(kScratch), Site{Subsystem::Flags, 0x51}); break;
  }
}

}  // namespace

ClearLeftover FindClearLeftover() {
  if (!dos::OwnFileExists(kScratch)) return ClearLeftover::None;
  if (!dos::NameTaken(kList) && dos::OwnFileExists(kBackup)) return ClearLeftover::Unfinished;
  if (dos::OwnFileExists(kList)) return ClearLeftover::StaleScratch;
  return ClearLeftover::None;
}

// Without a scratch copy there is nothing to settle, and no lock to wait for;
// with one, taking the lock settles it.
void SettleInterruptedClear() {
  SetLockTakenHook(SettleHeldBoard);
  if (!dos::OwnFileExists(kScratch)) return;
  BoardLock lock;
}

bool FileToSendOpens(std::string_view file_to_send) {
  BoundedText<35> stored(file_to_send);
  dos::File file;
  int code = dos::Open(file, stored.view(), dos::Access::ReadWrite, 1);
  if (code == dos::kOk) {
    Must(dos::Close(file), Site{Subsystem::Flags, 0x20});
    return true;
  }
  NoteUntoldFailure(code);
  return false;
}

bool AppendUserFlag(std::string_view name, std::string_view file_to_send, uint8_t delete_answer) {
  FillFlag(name, file_to_send, delete_answer);
  if (FlagRec.Name.empty() || FlagRec.FileToSend.empty()) return false;
  BoardLock lock;
  dos::File list;
  OpenListAtEnd(list);
  WriteFlag(list);
  Must(dos::Close(list), Site{Subsystem::Flags, 0x43});
  return true;
}

int64_t AppendGroupFlags(TextReader& group, std::string_view file_to_send, uint8_t delete_answer) {
  BoardLock lock;
  dos::File list;
  OpenListAtEnd(list);
  int64_t written = 0;
  for (; !TextEnded(group); ++written) {
    FillFlag(FoldUpper(ReadTextLine(group, 30)), file_to_send, delete_answer);
    WriteFlag(list);
  }
  Must(dos::Close(list), Site{Subsystem::Flags, 0x44});
  return written;
}

ClearOutcome ClearUser(std::string_view target, bool rotate_when_none) {
  const BoundedText<30> name(target);
  BoardLock lock;
  // A clear that may change nothing makes no list either: whether there is
  // one is asked under the lock, as another copy may delete it meanwhile.
  if (!rotate_when_none && !dos::NameTaken(kList)) return ClearOutcome{};
  OpenFlagList();
  dos::File scratch;
  CreateScratch(scratch);
  ClearOutcome outcome;
  outcome.removed = CopyAllBut(name, scratch);
  if (outcome.removed == 0 && !rotate_when_none) {
    Must(dos::Close(scratch), Site{Subsystem::Flags, 0x35});
    Must(dos::DeleteOwn(kScratch), Site{Subsystem::Flags, 0x36});
    CloseFlagList();
    return outcome;
  }
  // The new list is the old one's successor: the board's other programs
  // must still be able to read it.
  Must(dos::CopyOwnerAndMode(FlagList, scratch), Site{Subsystem::Flags, 0x34});
  Must(dos::Close(scratch), Site{Subsystem::Flags, 0x31});
  CloseFlagList();
  Rotate();
  outcome.rotated = true;
  return outcome;
}

int DeleteFlagList() {
  BoardLock lock;
  return dos::DeleteOwn(kList);
}
