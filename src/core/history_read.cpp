// The journal read whole and each change given what became of its snapshot:
// the snapshot files are listed once, rather than looked for line by line.
#include "core/history_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "core/board_change.h"
#include "core/history_store.h"
#include "platform/private_dir.h"
#include "platform/work_dir.h"

namespace {

// A snapshot of the change's number is the change's own (no number is given
// twice), also where the line's mark was cut off with the end of its line.
SnapshotState StateOf(const JournalLine& line, const std::set<std::string>& snapshots) {
  switch (line.mark) {
    case SnapshotMark::None:
      if (snapshots.contains(SnapshotName(line.number, line.file))) return SnapshotState::Kept;
      break;
    case SnapshotMark::Stored:
      return snapshots.contains(SnapshotName(line.number, line.file)) ? SnapshotState::Kept : SnapshotState::Missing;
    case SnapshotMark::Pruned: return SnapshotState::Pruned;
    case SnapshotMark::NoFileBefore: return SnapshotState::NoFileBefore;
  }
  return SnapshotState::None;
}

std::set<std::string> NamesOf(const std::vector<Snapshot>& snapshots, int64_t& bytes) {
  std::set<std::string> names;
  for (const Snapshot& snapshot : snapshots) {
    names.insert(snapshot.name);
    bytes += snapshot.size;
  }
  return names;
}

std::set<std::string> SnapshotNames(int dir, int64_t& bytes) {
  std::vector<Snapshot> snapshots;
  ListSnapshots(dir, snapshots);
  return NamesOf(snapshots, bytes);
}

// The words for why dir, named so, cannot be written; empty when it can.
std::string TroubleWords(int dir, const std::string& name) {
  switch (private_dir::WriteTrouble(dir)) {
    case 0: return {};
    case EROFS: return name + " is on a read-only file system";
    default: return "this user may not write in " + name;
  }
}

// Why a change could not be recorded here, as a change would find out;
// empty when it could. Nothing is made or written to find out.
std::string WhyUnwritable(HistoryDir& dir) {
  if (dir.Open(false)) return TroubleWords(dir.fd(), std::string(kHistoryPlace));
  if (!dir.why().empty()) return dir.why();
  int outer = -1;
  bool made = false;
  const bool has_outer = private_dir::OpenDir(private_dir::CurrentDir(), ".qmparcel", false, outer, made) == 0;
  const std::string why = has_outer ? TroubleWords(outer, ".qmparcel")
                                    : TroubleWords(private_dir::CurrentDir(), "the board directory");
  private_dir::CloseDir(outer);
  return why;
}

}  // namespace

HistoryListing ReadHistory(Board& board) {
  if (ChangePending(board)) WaitForOtherCopies(board);  // taking the lock settles the change
  HistoryListing listing;
  HistoryDir dir;
  if (!dir.Open(false)) {
    listing.why = dir.why();
    return listing;
  }
  JournalText journal;
  if (const int code = ReadJournal(dir.fd(), journal); code != 0 && code != dos::kFileNotFound) {
    listing.why = "could not read the journal: " + std::string(std::strerror(dos::LastFailure().err));
    return listing;
  }
  std::vector<Snapshot> snapshots;
  ListSnapshots(dir.fd(), snapshots);
  return ListingOf(std::move(journal), snapshots);
}

HistoryListing ListingOf(JournalText&& journal, const std::vector<Snapshot>& snapshots) {
  HistoryListing listing;
  int64_t bytes = 0;
  const std::set<std::string> names = NamesOf(snapshots, bytes);
  listing.entries.reserve(journal.changes.size());
  for (JournalLine& line : journal.changes) {
    const SnapshotState state = StateOf(line, names);
    listing.entries.push_back(HistoryEntry{std::move(line), state});
  }
  listing.bad_lines = std::move(journal.bad_lines);
  return listing;
}

std::optional<HistoryEntry> FindChange(const HistoryListing& listing, int64_t number) {
  const auto found = std::find_if(listing.entries.rbegin(), listing.entries.rend(),
                                  [&](const HistoryEntry& entry) { return entry.line.number == number; });
  if (found == listing.entries.rend()) return std::nullopt;
  return *found;
}

HistoryStatus LookAtHistory(const Board& board) {
  HistoryStatus status;
  status.place = CurrentDirectoryPath() + "/" + std::string(kHistoryPlace);
  status.off = board.history_off;
  HistoryDir dir;
  status.unwritable = WhyUnwritable(dir);
  if (dir.fd() < 0) return status;
  status.there = true;
  const std::set<std::string> names = SnapshotNames(dir.fd(), status.bytes);
  status.snapshots = static_cast<int64_t>(names.size());
  status.pending = PendingThere(dir.fd(), kPendingName);
  JournalText journal;
  ReadJournal(dir.fd(), journal);
  status.bad_lines = std::move(journal.bad_lines);
  for (const JournalLine& line : journal.changes)
    if (StateOf(line, names) == SnapshotState::Missing) status.missing.push_back(line.number);
  return status;
}
