// The journal read whole and each change given what became of its snapshot:
// the snapshot files are listed once, rather than looked for line by line,
// and each change is left in the journal's bytes.
#include "core/history_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/board_change.h"
#include "core/history.h"
#include "core/history_store.h"
#include "platform/private_dir.h"
#include "platform/work_dir.h"

namespace {

// No change's line is shorter: the time, six tabs, a digit, "cli" and its line feed.
constexpr size_t kShortestLine = 31;

// Each line of the journal's text that is a change, given to take with its
// fields; the lines that are no change (the last one cut short among them)
// by number.
template <typename Take>
void EachChange(std::string_view text, std::vector<int64_t>& bad, Take take) {
  int64_t number = 0;
  for (size_t start = 0; start < text.size(); ++number) {
    const size_t end = std::min(text.find('\n', start), text.size());
    std::optional<JournalFields> line;
    if (end < text.size()) line = SplitJournalLine(text.substr(start, end - start));
    if (line)
      take(text.substr(start, end - start), *line);
    else
      bad.push_back(number + 1);
    start = end + 1;
  }
}

// The journal's bytes, read whole; no journal yet is none. 0 or the DOS
// error number.
int ReadJournalBytes(int dir, BlockMemory& bytes, std::string_view& text) {
  size_t size = 0;
  const int code = private_dir::ReadWhole(dir, kJournalName, bytes, size);
  text = std::string_view(static_cast<const char*>(bytes.data()), size);
  return code == dos::kFileNotFound ? 0 : code;
}

// The snapshots kept, by number (oldest first); bytes gets their size.
std::vector<Snapshot> KeptSnapshots(int dir, int64_t& bytes) {
  std::vector<Snapshot> snapshots;
  ListSnapshots(dir, snapshots);
  for (const Snapshot& snapshot : snapshots) bytes += snapshot.size;
  return snapshots;
}

// Whether the snapshot of the change's number and file is there.
bool SnapshotKept(const JournalFields& line, const std::vector<Snapshot>& kept) {
  const std::string name = SnapshotName(line.number, line.file);
  auto at = std::lower_bound(kept.begin(), kept.end(), line.number,
                             [](const Snapshot& s, int64_t number) { return s.number < number; });
  while (at != kept.end() && at->number == line.number && at->name != name) ++at;
  return at != kept.end() && at->number == line.number;
}

// A snapshot of the change's number is the change's own (no number is given
// twice), also where the line's mark was cut off with the end of its line.
SnapshotState StateOf(const JournalFields& line, const std::vector<Snapshot>& kept) {
  switch (line.mark) {
    case SnapshotMark::None: return SnapshotKept(line, kept) ? SnapshotState::Kept : SnapshotState::None;
    case SnapshotMark::Stored: return SnapshotKept(line, kept) ? SnapshotState::Kept : SnapshotState::Missing;
    case SnapshotMark::Pruned: return SnapshotState::Pruned;
    case SnapshotMark::NoFileBefore: return SnapshotState::NoFileBefore;
  }
  return SnapshotState::None;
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
  const std::string why =
      has_outer ? TroubleWords(outer, ".qmparcel") : TroubleWords(private_dir::CurrentDir(), "the board directory");
  private_dir::CloseDir(outer);
  return why;
}

}  // namespace

HistoryListing ReadHistory(Board& board) {
  HistoryDir dir;
  return ReadHistory(board, dir);
}

HistoryListing ReadHistory(Board& board, HistoryDir& dir) {
  if (ChangePending(board)) WaitForOtherCopies(board);  // taking the lock settles the change
  HistoryListing listing;
  if (!dir.Open(false)) {
    listing.why = dir.why();
    return listing;
  }
  BlockMemory journal;
  std::string_view text;
  if (const int code = ReadJournalBytes(dir.fd(), journal, text); code != 0) {
    listing.why = "could not read the journal: " + std::string(std::strerror(dos::LastFailure().err));
    return listing;
  }
  std::vector<Snapshot> snapshots;
  ListSnapshots(dir.fd(), snapshots);
  return ListingOf(std::move(journal), text.size(), snapshots);
}

HistoryListing ListingOf(BlockMemory&& journal, size_t size, const std::vector<Snapshot>& snapshots) {
  HistoryListing listing;
  listing.journal = std::move(journal);
  const std::string_view text(static_cast<const char*>(listing.journal.data()), size);
  listing.items.reserve(text.size() / kShortestLine + 1);  // never moved; pages past the end are never touched
  EachChange(text, listing.bad_lines, [&](std::string_view line_text, const JournalFields& line) {
    listing.items.push_back(HistoryItem{line_text, line.number, StateOf(line, snapshots)});
  });
  return listing;
}

std::optional<HistoryEntry> FindChange(const HistoryListing& listing, int64_t number) {
  const auto found = std::find_if(listing.items.rbegin(), listing.items.rend(),
                                  [&](const HistoryItem& item) { return item.number == number; });
  if (found == listing.items.rend()) return std::nullopt;
  return HistoryEntry{LineOf(*SplitJournalLine(found->text)), found->snapshot};  // a change's line splits
}

HistoryStatus LookAtHistory(const Board& board) {
  HistoryStatus status;
  status.place = CurrentDirectoryPath() + "/" + std::string(kHistoryPlace);
  status.off = board.history_off;
  HistoryDir dir;
  status.unwritable = WhyUnwritable(dir);
  if (dir.fd() < 0) return status;
  status.there = true;
  const std::vector<Snapshot> kept = KeptSnapshots(dir.fd(), status.bytes);
  status.snapshots = static_cast<int64_t>(kept.size());
  status.pending = PendingThere(dir.fd(), kPendingName);
  BlockMemory journal;
  std::string_view text;
  ReadJournalBytes(dir.fd(), journal, text);
  EachChange(text, status.bad_lines, [&](std::string_view, const JournalFields& line) {
    if (StateOf(line, kept) == SnapshotState::Missing) status.missing.push_back(line.number);
  });
  return status;
}
