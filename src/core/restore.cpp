// A restore copies the snapshot into the history directory, then puts the
// copy in the file's place in one rename, so the board never holds half a
// file, the name is never missing, and the snapshot itself is never the
// live file: an append to the restored list can never change what was kept.
// The restored file takes the place, permissions and owners of the file it
// replaces, never those of the snapshot (whose owner anyone who may write
// the history could have chosen).
#include "core/restore.h"

#include <cstring>

#include "core/board_change.h"
#include "core/board_format.h"
#include "core/flag_list.h"
#include "core/group_file.h"
#include "core/history.h"
#include "platform/private_dir.h"

namespace {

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
  if (!IsOwnFileName(entry.line.file)) return RestoreCheck::NotOwnFile;
  switch (entry.snapshot) {
    case SnapshotState::None: return RestoreCheck::NoSnapshot;
    case SnapshotState::Pruned: return RestoreCheck::Pruned;
    case SnapshotState::Missing: return RestoreCheck::Missing;
    case SnapshotState::Kept:
    case SnapshotState::NoFileBefore: break;
  }
  return RestoreCheck::Ready;
}

// The counts now and after, for a change that can be taken back; dir is the
// history's directory. Under the lock the file is counted through the
// descriptor the step holds instead.
void CountBoth(RestorePlan& plan, int dir, bool count_now) {
  const std::string& file = plan.change.line.file;
  std::string path;
  if (count_now && dos::ResolveName(file, path) == dos::kOk)
    plan.now = CountFile(plan.list, private_dir::CurrentDir(), path);
  if (plan.change.snapshot == SnapshotState::Kept && dir >= 0)
    plan.after = CountFile(plan.list, dir, SnapshotName(plan.change.line.number, file));
}

// The changes to the file of plan's change made after it: putting the file
// back as it was before that change takes every one of them back as well.
void FindLater(const HistoryListing& listing, RestorePlan& plan) {
  for (const HistoryItem& item : listing.items) {
    if (item.number <= plan.change.line.number) continue;
    const std::optional<JournalFields> fields = SplitJournalLine(item.text);
    if (!fields) continue;
    JournalLine line = LineOf(*fields);
    if (line.file == plan.change.line.file) plan.later.push_back(HistoryEntry{std::move(line), item.snapshot});
  }
}

RestorePlan PlanWith(const Board& board, const HistoryListing& listing, int64_t number, int dir, bool count_now) {
  RestorePlan plan;
  if (!listing.why.empty()) {
    plan.check = RestoreCheck::Unrecordable;
    plan.why = listing.why;
    return plan;
  }
  std::optional<HistoryEntry> change = FindChange(listing, number);
  if (!change) return plan;
  plan.change = std::move(*change);
  plan.list = IsListName(plan.change.line.file);
  plan.check = board.history_off ? RestoreCheck::HistoryOff : CheckOf(plan.change);
  if (plan.check == RestoreCheck::Ready) CountBoth(plan, dir, count_now);
  if (plan.check == RestoreCheck::Ready) FindLater(listing, plan);
  return plan;
}

// The plan under the lock, from the journal as the step's own record reads
// it; a restore must itself be recorded, or it could not be taken back.
RestorePlan PlanInStep(Board& board, ChangeRecord& record, int64_t number) {
  BlockMemory journal;
  size_t size = 0;
  RestorePlan plan;
  if (board.history_off) {
    plan.check = RestoreCheck::HistoryOff;
    return plan;
  }
  const int code = record.ReadAll(journal, size);
  const int trouble = record.dir() >= 0 ? private_dir::WriteTrouble(record.dir()) : 0;
  if (code != 0 || trouble != 0) {
    plan.check = RestoreCheck::Unrecordable;
    if (trouble == 0 && !record.why().empty())
      plan.why = record.why();  // the history could not be had: in the words a preview gives
    else
      plan.why = std::string(kHistoryPlace) + ": " + std::strerror(trouble != 0 ? trouble : dos::LastFailure().err);
    return plan;
  }
  return PlanWith(board, ListingOf(std::move(journal), size, record.Snapshots()), number, record.dir(), false);
}

// "put back as before change 12: 400 entries, 398 entries before".
std::string PutBackWords(const RestorePlan& plan) {
  std::string words = "put back as before change " + std::to_string(plan.change.line.number) + ": " +
                      Counted(plan.list, plan.after.value_or(0));
  if (plan.now) words += ", " + Counted(plan.list, *plan.now) + " before";
  return words;
}

// Whether the restore's own record is on disk; one that could not be made
// after all changes nothing, since nothing could take the restore back.
bool Recorded(BoardChange& change, RestoreDone& done) {
  done.number = change.number();
  if (done.number != 0) return true;
  done.plan.check = RestoreCheck::Unrecordable;
  const std::string& why = change.record().why();
  done.plan.why = std::string(kHistoryPlace) + ": " + (why.empty() ? "the restore could not be recorded" : why);
  return false;
}

// The file comes back from the change's snapshot, by way of a copy in the
// history made once the restore's own record is on disk (so a run that
// stops meanwhile leaves nothing the settling does not take away); the file
// it replaces, open and leased meanwhile, is the restore's own snapshot.
Outcome PutBack(BoardChange& change, RestoreDone& done) {
  const RestorePlan& plan = done.plan;
  const int dir = change.record().dir();
  int code = 0;
  if (Outcome o = change.Open(Opening::ReplaceIfAny, code); !o.ok()) return o;
  if (code != dos::kOk && code != dos::kFileNotFound) return Checked(code, Site{Subsystem::Host, 0x32});
  done.plan.now = change.Count();
  if (Outcome o = change.Keep(PutBackWords(plan)); !o.ok()) return o;
  if (!Recorded(change, done)) return Outcome{};
  private_dir::Remove(dir, kRestoreCopyName);  // one a stopped run left is never written into
  const std::string snapshot = SnapshotName(plan.change.line.number, plan.change.line.file);
  if (Outcome o = Checked(private_dir::CopyAs(dir, snapshot, dir, kRestoreCopyName), Site{Subsystem::Host, 0x36});
      !o.ok())
    return o;
  if (Outcome o =
          Checked(private_dir::TakeLooksOf(dir, kRestoreCopyName, change.file().fd), Site{Subsystem::Host, 0x37});
      !o.ok())
    return o;
  if (Outcome o = change.PutInPlaceFrom(dir, kRestoreCopyName); !o.ok()) return o;
  return change.Commit();
}

// A restore that put a file where there was none is taken back by removing
// the file again, kept as the snapshot of this change.
Outcome RemoveAgain(BoardChange& change, RestoreDone& done) {
  const RestorePlan& plan = done.plan;
  if (Outcome o = change.Open(Opening::Remove, done.code); !o.ok() || done.code != dos::kOk) return o;
  done.plan.now = change.Count();
  if (Outcome o = change.Keep("removed as before change " + std::to_string(plan.change.line.number) + ": " +
                              Counted(plan.list, plan.now.value_or(0)));
      !o.ok())
    return o;
  if (!Recorded(change, done)) return Outcome{};
  if (Outcome o = change.Remove(done.code); !o.ok() || done.code != dos::kOk) return o;
  return change.Commit();
}

}  // namespace

RestorePlan PlanRestore(Board& board, int64_t number) {
  HistoryDir dir;
  const HistoryListing listing = ReadHistory(board, dir);  // the snapshot is counted through the same directory
  return PlanWith(board, listing, number, dir.fd(), true);
}

Outcome Restore(Board& board, int64_t number, RestoreDone& done) {
  BoardChange change(board, ChangeKind::Restore, "");
  change.record().RecordNeeded();  // a restore refused for its record says why, rather than that it goes on
  if (Outcome o = change.Begin(); !o.ok()) return o;
  done.plan = PlanInStep(board, change.record(), number);
  if (done.plan.check != RestoreCheck::Ready) return Outcome{};
  change.Name(done.plan.change.line.file);
  return done.plan.change.snapshot == SnapshotState::NoFileBefore ? RemoveAgain(change, done) : PutBack(change, done);
}
