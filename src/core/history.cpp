// The order that keeps the history true whatever moment a run ends at: a
// change that replaces a file writes its pending record (its line made
// ready, and the id of the file as it was) and its snapshot, both on disk,
// before the change; its line goes into the journal after it. A run that
// ends between leaves the record, and the next taking of the lock looks at
// the file: no longer the one kept, the change was made and gets its line;
// still the same, it was not, and the snapshot goes. No line ever stands
// for a change that was not made, and no replaced file is ever lost.
#include "core/history.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/identity.h"
#include "platform/private_dir.h"

namespace {

constexpr size_t kKeptSnapshots = 100;
constexpr int64_t kKeptBytes = int64_t{64} << 20;
constexpr int64_t kJournalLines = 10000;
// The journal is cut back to its last 10,000 lines once it holds this many
// more, so the cut (a rewrite of the whole journal) comes once in a thousand
// changes rather than at every one.
constexpr int64_t kJournalSlack = 1000;
constexpr int64_t kMarkTail = 64 * 1024;
const std::string_view kCountWords[] = {" entry", " entries", " name", " names"};

// The history's failure, told to the face the first time only.
void Tell(Board& board, const std::string& why) {
  if (board.history_told) return;
  board.history_told = true;
  if (board.callbacks->unrecorded == nullptr) return;
  board.callbacks->unrecorded(board.user, "could not write the history in " + std::string(kHistoryPlace) + ": " +
                                              why + "; the change is made all the same, without its record");
}

JournalLine NewLine(const Board& board, ChangeKind kind, std::string_view file, std::string_view change,
                    int64_t number) {
  JournalLine line;
  line.time = UtcTimeNow();
  line.number = number;
  line.user = LoginName();
  line.face = board.face == Face::Screen ? "screen" : "cli";
  line.command = std::string(CommandName(kind, board.face));
  line.file = std::string(file);
  line.change = std::string(change);
  return line;
}

// Whether the change was made: the file is no longer the one that was
// there (or, where none was, one is there now).
bool Happened(const PendingChange& pending) {
  const dos::FileId now = dos::IdOfName(pending.line.file);
  return pending.before == dos::FileId{} ? !(now == dos::FileId{}) : !(now == pending.before);
}

// A change that was not made leaves nothing behind in the history.
void DropChange(int dir, const PendingChange& pending) {
  if (pending.line.mark == SnapshotMark::Stored)
    private_dir::Remove(dir, SnapshotName(pending.line.number, pending.line.file));
  private_dir::Remove(dir, kRestoreCopyName);
  ClearPending(dir);
}

// Remove the oldest snapshots beyond the last 100 and beyond 64 MiB in all
// (the newest is kept whatever its size); their numbers.
std::vector<int64_t> PruneSnapshots(int dir) {
  std::vector<Snapshot> snapshots;
  std::vector<int64_t> pruned;
  if (ListSnapshots(dir, snapshots) != 0) return pruned;
  int64_t bytes = 0;
  for (size_t i = snapshots.size(), kept = 0; i-- > 0;) {
    bytes += snapshots[i].size;
    if (kept == 0 || (kept < kKeptSnapshots && bytes <= kKeptBytes)) {
      ++kept;
      continue;
    }
    bytes = kKeptBytes + 1;  // everything older goes too
    if (private_dir::Remove(dir, snapshots[i].name) == 0) pruned.push_back(snapshots[i].number);
  }
  return pruned;
}

// The number of a journal line, read from its second field alone; 0 when
// it has none. (Pruning looks through the whole journal: parsing every
// line there would cost more than the rest of a change.)
int64_t LineNumber(std::string_view line) {
  const size_t tab = line.find('\t');
  int64_t number = 0;
  if (tab == std::string_view::npos) return 0;
  const char* digits = line.data() + tab + 1;
  std::from_chars(digits, line.data() + line.size(), number);
  return number;
}

// The offsets of the word "stored" in the lines of the pruned changes among
// the whole lines of bytes (which start at offset base of the journal; the
// first line is whole only at the journal's start), and the smallest number
// seen there.
int64_t FindMarks(std::string_view bytes, int64_t base, const std::vector<int64_t>& pruned,
                  std::vector<int64_t>& offsets) {
  int64_t smallest = INT64_MAX;
  size_t start = base == 0 ? 0 : bytes.find('\n');
  if (start == std::string_view::npos) return smallest;
  if (base != 0) ++start;
  for (size_t end; (end = bytes.find('\n', start)) != std::string_view::npos; start = end + 1) {
    const std::string_view line = bytes.substr(start, end - start);
    const int64_t number = LineNumber(line);
    if (number > 0) smallest = std::min(smallest, number);
    const size_t at = StoredWordAt(line);
    if (at != std::string_view::npos && std::find(pruned.begin(), pruned.end(), number) != pruned.end())
      offsets.push_back(base + static_cast<int64_t>(start + at));
  }
  return smallest;
}

// Where in the journal the word "stored" of each pruned change's line
// stands. The pruned are the oldest changes that kept a snapshot, most often
// near the journal's end: its end is looked through first, the whole only
// where they lie before it.
std::vector<int64_t> MarkOffsets(int dir, const std::vector<int64_t>& pruned) {
  std::vector<int64_t> offsets;
  std::string bytes;
  int64_t size = 0;
  if (pruned.empty() || private_dir::Read(dir, kJournalName, INT64_MAX, 1, bytes, size) != 0) return offsets;
  const int64_t oldest = *std::min_element(pruned.begin(), pruned.end());
  for (int64_t from : {std::max<int64_t>(0, size - kMarkTail), int64_t{0}}) {
    offsets.clear();
    if (private_dir::Read(dir, kJournalName, from, 0, bytes, size) != 0) break;
    if (FindMarks(bytes, from, pruned, offsets) <= oldest || from == 0) break;
  }
  return offsets;
}

// The line at the journal's end (after a line end of its own where the last
// line is cut short), the pruned marks written before it, all on disk.
bool AppendLine(HistoryDir& dir, const std::string& text, bool cut, const std::vector<int64_t>& marks) {
  private_dir::Appender journal;
  int err = private_dir::OpenAppend(dir.fd(), kJournalName, journal);
  const bool made = err == 0 && journal.size == 0;
  for (size_t i = 0; err == 0 && i < marks.size(); ++i)
    err = private_dir::WriteAt(journal, marks[i], kPrunedWord);
  if (err == 0) err = private_dir::Append(journal, cut ? "\n" + text : text);
  if (err == 0) err = private_dir::SyncData(journal);
  private_dir::Close(journal);
  if (err == 0 && made) err = private_dir::SyncDir(dir.fd());
  return err == 0 || dir.Fail("could not write the journal", err);
}

// Once the journal holds 11,000 lines, keep its last 10,000; the snapshots
// of the lines cut off go with them, as nothing could name them any more.
void CutJournal(HistoryDir& dir, const JournalEnd& end, int64_t last) {
  if (end.first <= 0 || last - end.first + 1 <= kJournalLines + kJournalSlack) return;
  JournalText journal;
  if (ReadJournal(dir.fd(), journal) != 0 || journal.starts.size() <= static_cast<size_t>(kJournalLines)) return;
  const size_t keep_from = journal.starts.size() - static_cast<size_t>(kJournalLines);
  for (size_t i = 0; i < journal.changes.size() && journal.change_lines[i] < keep_from; ++i)
    if (journal.changes[i].mark == SnapshotMark::Stored)
      private_dir::Remove(dir.fd(), SnapshotName(journal.changes[i].number, journal.changes[i].file));
  if (private_dir::Replace(dir.fd(), kJournalName, std::string_view(journal.bytes).substr(journal.starts[keep_from])) == 0)
    private_dir::SyncDir(dir.fd());
}

// A change that was made: old snapshots pruned, its line written (unless a
// run that ended after writing it left the record), the record removed.
bool CommitChange(HistoryDir& dir, const PendingChange& pending) {
  JournalEnd end;
  if (const int err = ReadJournalEnd(dir.fd(), end); err != 0) return dir.Fail("could not read the journal", err);
  if (pending.line.number > end.last) {
    const std::vector<int64_t> marks = MarkOffsets(dir.fd(), PruneSnapshots(dir.fd()));
    if (!AppendLine(dir, FormatJournalLine(pending.line), end.cut, marks)) return false;
  }
  private_dir::Remove(dir.fd(), kRestoreCopyName);
  ClearPending(dir.fd());
  CutJournal(dir, end, pending.line.number);
  return true;
}

// A restore that ended after removing the old file (where the file system
// cannot exchange two files) and before putting its copy in place: the copy,
// whole and on disk, goes in place now.
void PutRestoreCopyInPlace(int dir, const PendingChange& pending) {
  if (pending.line.command != "restore" || pending.before == dos::FileId{} || !private_dir::Exists(dir, kRestoreCopyName))
    return;
  std::string path;
  if (!(dos::IdOfName(pending.line.file) == dos::FileId{}) || dos::ResolveName(pending.line.file, path) != dos::kOk) return;
  bool exchanged = false;
  if (private_dir::PutInPlace(dir, kRestoreCopyName, private_dir::CurrentDir(), path, exchanged) == 0)
    private_dir::SyncDir(private_dir::CurrentDir());
}

// The file as it is now (open, or found by its name) kept as the snapshot of
// the change, and with it the record on disk before the change.
int KeepSnapshot(int dir, const JournalLine& line, const dos::File* open) {
  std::string path = open ? open->host_path : std::string();
  if (!open) dos::ResolveName(line.file, path);
  bool linked = false;
  const int err = private_dir::KeepAs(open ? open->fd : -1, path, dir, SnapshotName(line.number, line.file), linked);
  return err != 0 ? err : private_dir::SyncDir(dir);
}

// A record left while a change is begun would be written over: it is
// settled first, and while it cannot be, nothing more is recorded.
bool Unsettled(Board& board, HistoryDir& dir) {
  if (!PendingThere(dir.fd(), kPendingName)) return false;
  SettlePendingChange(board);
  if (!PendingThere(dir.fd(), kPendingName)) return false;
  Tell(board, "the record of an earlier change that stopped half way could not be settled");
  return true;
}

// The next number: past the journal's last change and every snapshot, so a
// snapshot is never named for two changes even after a journal was cut or
// edited by hand.
bool NextNumber(HistoryDir& dir, int64_t& number) {
  JournalEnd end;
  std::vector<Snapshot> snapshots;
  if (const int err = ReadJournalEnd(dir.fd(), end); err != 0) return dir.Fail("could not read the journal", err);
  if (const int err = ListSnapshots(dir.fd(), snapshots); err != 0) return dir.Fail("could not list the snapshots", err);
  number = std::max(end.last, snapshots.empty() ? 0 : snapshots.back().number) + 1;
  return true;
}

}  // namespace

std::string_view CommandName(ChangeKind kind, Face face) {
  const bool screen = face == Face::Screen;
  switch (kind) {
    case ChangeKind::Add: return screen ? "A" : "add";
    case ChangeKind::AddGroup: return screen ? "G" : "add --group";
    case ChangeKind::Clear: return screen ? "C" : "clear";
    case ChangeKind::DeleteAll: return screen ? "D" : "delete-all";
    case ChangeKind::CreateGroup: return screen ? "N" : "group create";
    case ChangeKind::Purge: return screen ? "P" : "group purge";
    case ChangeKind::Restore: break;
  }
  return "restore";
}

// The words appended from one table: short literals built into a string are
// stored as immediates, whose pieces ("nam") the package's spelling check
// takes for words.
std::string EntriesText(int64_t count) { return std::to_string(count).append(kCountWords[count == 1 ? 0 : 1]); }
std::string NamesText(int64_t count) { return std::to_string(count).append(kCountWords[count == 1 ? 2 : 3]); }

void RecordChange(Board& board, ChangeKind kind, std::string_view file, std::string_view change) {
  if (board.history_off) return;
  HistoryDir dir;
  if (!dir.Open(true)) return Tell(board, dir.why());
  if (Unsettled(board, dir)) return;
  JournalEnd end;
  if (const int err = ReadJournalEnd(dir.fd(), end); err != 0) {
    dir.Fail("could not read the journal", err);
    return Tell(board, dir.why());
  }
  const JournalLine line = NewLine(board, kind, file, change, end.last + 1);
  if (!AppendLine(dir, FormatJournalLine(line), end.cut, {})) return Tell(board, dir.why());
  CutJournal(dir, end, line.number);
}

// The record first, then the snapshot, so that no snapshot is ever without
// the record that says whether its change was made.
KeptChange::KeptChange(Board& board, ChangeKind kind, std::string_view file, const dos::File* open, std::string change)
    : board_(&board) {
  Begin(kind, file, open, std::move(change));
}

void KeptChange::Begin(ChangeKind kind, std::string_view file, const dos::File* open, std::string change) {
  Board& board = *board_;
  int64_t number = 0;
  if (board.history_off) return;
  if (!dir_.Open(true)) return Tell(board, dir_.why());
  if (Unsettled(board, dir_) || !NextNumber(dir_, number)) return Tell(board, dir_.why());
  PendingChange pending{NewLine(board, kind, file, change, number), open ? dos::IdOf(*open) : dos::IdOfName(file)};
  const bool there = !(pending.before == dos::FileId{});
  pending.line.mark = there ? SnapshotMark::Stored : SnapshotMark::NoFileBefore;
  if (const int err = WritePending(dir_.fd(), pending); err != 0)
    return Tell(board, "could not write the record of the change: " + std::string(std::strerror(err)));
  if (const int err = there ? KeepSnapshot(dir_.fd(), pending.line, open) : private_dir::SyncDir(dir_.fd()); err != 0) {
    DropChange(dir_.fd(), pending);
    return Tell(board, "could not keep " + std::string(file) + " as it was: " + std::strerror(err));
  }
  pending_ = std::move(pending);
}

void KeptChange::Finish() {
  if (!pending_) return;
  const PendingChange pending = std::move(*pending_);
  pending_.reset();
  if (!Happened(pending)) DropChange(dir_.fd(), pending);
  else if (!CommitChange(dir_, pending)) Tell(*board_, dir_.why());
}

bool ChangePending(const Board& board) {
  return !board.history_off && PendingThere(private_dir::CurrentDir(), std::string(kHistoryPlace) + "/" + kPendingName);
}

void SettlePendingChange(Board& board) {
  if (!ChangePending(board)) return;
  HistoryDir dir;
  if (!dir.Open(false)) return;
  const std::optional<PendingChange> pending = ReadPending(dir.fd());
  if (!pending) {  // not whole: it was being written, so its change never began
    ClearPending(dir.fd());
    return;
  }
  PutRestoreCopyInPlace(dir.fd(), *pending);
  if (!Happened(*pending)) DropChange(dir.fd(), *pending);
  else if (!CommitChange(dir, *pending)) Tell(board, dir.why());
}
