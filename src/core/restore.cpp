// A restore copies the snapshot into the history directory, then exchanges
// the copy with the file in one step (where the file system can), so the
// board never holds half a file and the snapshot itself is never the live
// file: an append to the restored list can never change what was kept.
#include "core/restore.h"

#include <cerrno>
#include <cstring>

#include "core/group_file.h"
#include "core/board_format.h"
#include "core/board_lock.h"
#include "core/file_lease.h"
#include "core/history.h"
#include "platform/private_dir.h"

namespace {

// The flag list and the five group files: all a journal line may name for a restore.
bool IsOwnFile(std::string_view file) {
  return file == "QMRL.LST" || (file.size() == 9 && file.starts_with("QMRLGRP.") && file[8] >= '1' && file[8] <= '5');
}

// How many entries (the list) or names (a group) the bytes hold; for the
// list only the size is read.
int64_t CountOf(bool list, std::string_view bytes, int64_t size) {
  return list ? size / kEntryBytes : CountTextLines(bytes);
}

// The entries or names of a file in dir; none when it cannot be read.
std::optional<int64_t> CountFile(bool list, int dir, const std::string& name) {
  std::string bytes;
  int64_t size = 0;
  if (private_dir::Read(dir, name, 0, list ? 1 : 0, bytes, size) != 0) return std::nullopt;
  return CountOf(list, bytes, size);
}

// "400 entries" or "12 names".
std::string Counted(bool list, int64_t count) { return list ? EntriesText(count) : NamesText(count); }

RestoreCheck CheckOf(const HistoryEntry& entry) {
  if (!IsOwnFile(entry.line.file)) return RestoreCheck::NotOwnFile;
  switch (entry.snapshot) {
    case SnapshotState::None: return RestoreCheck::NoSnapshot;
    case SnapshotState::Pruned: return RestoreCheck::Pruned;
    case SnapshotState::Missing: return RestoreCheck::Missing;
    case SnapshotState::Kept:
    case SnapshotState::NoFileBefore: break;
  }
  return RestoreCheck::Ready;
}

// The counts now and after, for a change that can be taken back.
void CountBoth(RestorePlan& plan) {
  const std::string& file = plan.change.line.file;
  std::string path;
  if (dos::ResolveName(file, path) == dos::kOk) plan.now = CountFile(plan.list, private_dir::CurrentDir(), path);
  HistoryDir dir;
  if (plan.change.snapshot == SnapshotState::Kept && dir.Open(false))
    plan.after = CountFile(plan.list, dir.fd(), SnapshotName(plan.change.line.number, file));
}

// A restore must itself be recorded, or it could not be taken back.
bool Recordable(RestorePlan& plan) {
  HistoryDir dir;
  const int trouble = dir.Open(true) ? private_dir::WriteTrouble(dir.fd()) : 0;
  if (dir.fd() >= 0 && trouble == 0) return true;
  plan.check = RestoreCheck::Unrecordable;
  plan.why = dir.why().empty() ? std::string(kHistoryPlace) + ": " + std::strerror(trouble) : dir.why();
  return false;
}

// Put the snapshot back in the file's place: a copy made in the history,
// then exchanged with the file (or moved where there is none); errno or 0.
int PutCopyInPlace(int dir, const std::string& snapshot, const std::string& target) {
  private_dir::Remove(dir, kRestoreCopyName);  // one a killed run left is never written into
  int err = private_dir::CopyAs(dir, snapshot, dir, kRestoreCopyName);
  bool exchanged = false;
  if (err == 0) err = private_dir::PutInPlace(dir, kRestoreCopyName, private_dir::CurrentDir(), target, exchanged);
  if (err == 0 && exchanged) private_dir::Remove(dir, kRestoreCopyName);  // the old file, kept as the snapshot
  if (err == 0) err = private_dir::SyncDir(private_dir::CurrentDir());
  return err;
}

// The file comes back from the change's snapshot; the file it replaces,
// open and leased meanwhile, is the restore's own snapshot.
void PutBack(Board& board, RestoreDone& done) {
  const RestorePlan& plan = done.plan;
  const std::string& file = plan.change.line.file;
  dos::File open;
  FileLease lease;
  const bool there = dos::NameTaken(file);
  if (there) Must(board, OpenLeased(board, open, file, dos::Access::ReadWrite, 1, lease), Site{Subsystem::Host, 0x32});
  std::string words = "put back as before change " + std::to_string(plan.change.line.number) + ": " +
                      Counted(plan.list, plan.after.value_or(0));
  if (plan.now) words += ", " + Counted(plan.list, *plan.now) + " before";
  KeptChange kept(board, ChangeKind::Restore, file, there ? &open : nullptr, words);
  done.number = kept.number();
  std::string target = open.host_path;
  int err = done.number == 0 ? EAGAIN : there ? 0 : dos::ResolveName(file, target) == dos::kOk ? 0 : ENOENT;
  if (err == 0) err = PutCopyInPlace(kept.dir(), SnapshotName(plan.change.line.number, file), target);
  lease.Release();
  if (there) Must(board, dos::Close(open), Site{Subsystem::Host, 0x33});
  kept.Finish();
  if (done.number == 0) {
    done.plan.check = RestoreCheck::Unrecordable;
  } else if (err != 0) {
    done.code = dos::ErrnoCode(err);
    done.failed = "could not put " + file + " back: " + std::strerror(err);
  }
}

// A restore that put a file where there was none is taken back by removing
// the file again, kept as the snapshot of this change.
void RemoveAgain(Board& board, RestoreDone& done) {
  const RestorePlan& plan = done.plan;
  const std::string& file = plan.change.line.file;
  std::optional<KeptChange> kept;
  const std::string words = "removed as before change " + std::to_string(plan.change.line.number) + ": " +
                            Counted(plan.list, plan.now.value_or(0));
  done.code = DeleteLeased(board, file, [&](const dos::File* open) {
    kept.emplace(board, ChangeKind::Restore, file, open, words);
    done.number = kept->number();
  });
  if (kept) kept->Finish();
  if (done.code != dos::kOk) done.failed = "could not remove " + file;
}

RestorePlan PlanWith(const Board& board, const HistoryListing& listing, int64_t number) {
  RestorePlan plan;
  if (!listing.why.empty()) {
    plan.check = RestoreCheck::Unrecordable;
    plan.why = listing.why;
    return plan;
  }
  std::optional<HistoryEntry> change = FindChange(listing, number);
  if (!change) return plan;
  plan.change = std::move(*change);
  plan.list = plan.change.line.file == "QMRL.LST";
  plan.check = board.history_off ? RestoreCheck::HistoryOff : CheckOf(plan.change);
  if (plan.check == RestoreCheck::Ready) CountBoth(plan);
  return plan;
}

}  // namespace

RestorePlan PlanRestore(Board& board, int64_t number) { return PlanWith(board, ReadHistory(board), number); }

RestoreDone Restore(Board& board, int64_t number) {
  BoardLock lock(board);
  RestoreDone done;
  done.plan = PlanRestore(board, number);
  if (done.plan.check != RestoreCheck::Ready || !Recordable(done.plan)) return done;
  if (done.plan.change.snapshot == SnapshotState::NoFileBefore) RemoveAgain(board, done);
  else PutBack(board, done);
  return done;
}
