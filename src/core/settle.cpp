// The settling looks at the files first and acts only where they prove a
// step stopped: a stray file of the right name but not of the program's
// making (a link, a directory) is no state a clear leaves, and is left alone.
#include "core/settle.h"

#include <string>

#include "core/board_lock.h"
#include "core/flag_list.h"
#include "core/history.h"
#include "core/late_appends.h"
#include "platform/private_dir.h"

namespace {

// A step of the settling that cannot be made on a read-only disk is left:
// nothing can change there, so the stale file can never come back as a list.
Outcome SettleStep(int code, Site site) { return code == dos::kWriteProtected ? Outcome{} : Checked(code, site); }

// What another program appended to the replaced file after the stopped step
// read it, found in the change's snapshot (the old file itself, where the
// snapshot is a second name of it): carried to the live file, and the
// snapshot cut back to what the file was.
void CarryFromSnapshot(Board& board, HistoryDir& dir, const PendingChange& pending) {
  const std::string snapshot = SnapshotName(pending.line.number, pending.line.file);
  if (pending.size < 0 || pending.line.mark != SnapshotMark::Stored ||
      !(private_dir::IdOf(dir.fd(), snapshot) == pending.before))
    return;
  std::string late;
  int64_t size = 0;
  if (private_dir::Read(dir.fd(), snapshot, pending.size, 0, late, size) != 0 || late.empty()) return;
  if (AddToLive(board, pending.line.file, WholePart(pending.line.file, late)).ok())
    private_dir::Truncate(dir.fd(), snapshot, pending.size);
}

Outcome SettleClear() {
  switch (FindClearLeftover()) {
    case ClearLeftover::None: break;
    case ClearLeftover::Unfinished:
      return SettleStep(dos::Rename(kScratchName, kListName), Site{Subsystem::Flags, 0x50});
    case ClearLeftover::Linked:
      return SettleStep(dos::PutInPlace(kScratchName, kListName), Site{Subsystem::Flags, 0x52});
    case ClearLeftover::StaleScratch: return SettleStep(dos::DeleteOwn(kScratchName), Site{Subsystem::Flags, 0x51});
  }
  return Outcome{};
}

}  // namespace

// The program makes its scratch copy only under the name QMRL.NEW as spelled
// here (a clear removes any other spelling first), so a clear of ours that
// stopped always left that very name: it is looked for in one stat.
ClearLeftover FindClearLeftover() {
  if (!dos::OwnFileExistsAsSpelled(kScratchName)) return ClearLeftover::None;
  if (!dos::NameTaken(kListName))
    return dos::OwnFileExists(kBackupName) ? ClearLeftover::Unfinished : ClearLeftover::None;
  if (!dos::OwnFileExists(kListName)) return ClearLeftover::None;
  const dos::FileId list = dos::IdOfName(kListName);
  return list == dos::IdOfName(kBackupName) ? ClearLeftover::Linked : ClearLeftover::StaleScratch;
}

// A change of the history is settled after the clear, so that it looks at
// the list the clear left.
Outcome SettleBoard(Board& board) {
  if (Outcome o = SettleClear(); !o.ok()) return o;
  HistoryDir dir;
  const std::optional<PendingChange> pending = TakePending(board, dir);
  if (!pending) return Outcome{};
  const bool made = Happened(*pending);
  if (made) CarryFromSnapshot(board, dir, *pending);
  SettleRecorded(board, dir, *pending, made);
  return Outcome{};
}

Outcome SettleAtStart(Board& board) {
  if (!dos::OwnFileExistsAsSpelled(kScratchName) && !ChangePending(board)) return Outcome{};
  BoardLock lock;
  if (Outcome o = lock.Take(board, BoardLock::Unlockable::Settle); !o.ok() || !lock.taken()) return o;
  return SettleBoard(board);
}
