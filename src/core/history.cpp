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
#include <cstdint>
#include <vector>

#include "platform/identity.h"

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
  board.callbacks->unrecorded(board.user, "could not write the history in " + std::string(kHistoryPlace) + ": " + why +
                                              "; the change is made all the same, without its record");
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

// A restore's copy that a stopped run left, where there is one.
void RemoveRestoreCopy(int dir) {
  if (private_dir::Exists(dir, kRestoreCopyName)) private_dir::Remove(dir, kRestoreCopyName);
}

// A change that was not made leaves nothing behind in the history.
void DropChange(int dir, const PendingChange& pending) {
  if (pending.line.mark == SnapshotMark::Stored)
    private_dir::Remove(dir, SnapshotName(pending.line.number, pending.line.file));
  RemoveRestoreCopy(dir);
  ClearPending(dir);
}

// Remove the oldest snapshots beyond the last 100 and beyond 64 MiB in all
// (the newest is kept whatever its size); their numbers.
std::vector<int64_t> PruneSnapshots(int dir, const std::vector<Snapshot>& snapshots) {
  std::vector<int64_t> pruned;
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
std::vector<int64_t> MarkOffsets(const private_dir::Appender& journal, const std::vector<int64_t>& pruned) {
  std::vector<int64_t> offsets;
  if (pruned.empty()) return offsets;
  const int64_t oldest = *std::min_element(pruned.begin(), pruned.end());
  std::string bytes;
  for (int64_t from : {std::max<int64_t>(0, journal.size - kMarkTail), int64_t{0}}) {
    offsets.clear();
    if (private_dir::ReadOpenAt(journal.fd, from, static_cast<size_t>(journal.size - from), bytes) != 0) break;
    if (FindMarks(bytes, from, pruned, offsets) <= oldest || from == 0) break;
  }
  return offsets;
}

// The line at the journal's end (after a line end of its own where the last
// line is cut short), the pruned marks written before it, all on disk.
int AppendLine(HistoryDir& dir, private_dir::Appender& journal, const std::string& text, bool cut,
               const std::vector<int64_t>& marks) {
  const bool made = journal.size == 0;
  int code = 0;
  for (size_t i = 0; code == 0 && i < marks.size(); ++i) code = private_dir::WriteAt(journal, marks[i], kPrunedWord);
  if (code == 0) code = private_dir::Append(journal, cut ? "\n" + text : text);
  if (code == 0) code = private_dir::SyncData(journal);
  if (code == 0 && made) code = private_dir::SyncDir(dir.fd());
  return code;
}

// Once the journal holds 11,000 lines, keep its last 10,000; the snapshots
// of the lines cut off go with them, as nothing could name them any more.
void CutJournal(HistoryDir& dir, const private_dir::Appender& journal, const JournalEnd& end, int64_t last) {
  if (end.first <= 0 || last - end.first + 1 <= kJournalLines + kJournalSlack) return;
  std::string bytes;
  if (private_dir::ReadOpen(journal.fd, bytes) != 0) return;
  JournalText text;
  SplitJournal(std::move(bytes), text);
  if (text.starts.size() <= static_cast<size_t>(kJournalLines)) return;
  const size_t keep_from = text.starts.size() - static_cast<size_t>(kJournalLines);
  for (size_t i = 0; i < text.changes.size() && text.change_lines[i] < keep_from; ++i)
    if (text.changes[i].mark == SnapshotMark::Stored)
      private_dir::Remove(dir.fd(), SnapshotName(text.changes[i].number, text.changes[i].file));
  if (private_dir::Replace(dir.fd(), kJournalName, std::string_view(text.bytes).substr(text.starts[keep_from])) == 0)
    private_dir::SyncDir(dir.fd());
}

// A change's line written as AppendLine writes it, the journal cut back
// where it grew long, and its end as it is then: 0 or the DOS error number.
int AddLine(HistoryDir& dir, private_dir::Appender& journal, JournalEnd& end, const JournalLine& line,
            const std::vector<int64_t>& marks) {
  if (const int code = AppendLine(dir, journal, FormatJournalLine(line), end.cut, marks); code != 0) return code;
  CutJournal(dir, journal, end, line.number);
  end.last = line.number;
  end.cut = false;
  return 0;
}

// A change that was made: old snapshots pruned, its line written (unless a
// run that ended after writing it left the record), the record removed.
// Numbers after the journal's end only: a record whose line is there
// already is only cleared.
int CommitChange(HistoryDir& dir, private_dir::Appender& journal, JournalEnd& end, const PendingChange& pending,
                 const std::vector<Snapshot>& snapshots) {
  if (pending.line.number > end.last) {
    const std::vector<int64_t> marks = MarkOffsets(journal, PruneSnapshots(dir.fd(), snapshots));
    if (const int code = AddLine(dir, journal, end, pending.line, marks); code != 0) return code;
  }
  RemoveRestoreCopy(dir.fd());
  ClearPending(dir.fd());
  return 0;
}

// The journal of dir opened to append, its end read and its snapshots
// listed, as a step and a settling both need them first; empty, or what
// could not be done in words.
std::string OpenJournal(int dir, private_dir::Appender& journal, JournalEnd& end, std::vector<Snapshot>& snapshots) {
  if (private_dir::OpenAppend(dir, kJournalName, journal) != 0)
    return "could not write the journal: " + LastFailureWords();
  if (ReadJournalEnd(journal, end) != 0) return "could not read the journal: " + LastFailureWords();
  if (ListSnapshots(dir, snapshots) != 0) return "could not list the snapshots: " + LastFailureWords();
  return {};
}

// The file as it is now (open, or found by its name) kept as the snapshot of
// the change, and with it the record on disk before the change.
int KeepSnapshot(int dir, const JournalLine& line, const dos::File* open) {
  std::string path = open ? open->host_path : std::string();
  if (!open) dos::ResolveName(line.file, path);
  bool linked = false;
  const int code = private_dir::KeepAs(open ? open->fd : -1, path, dir, SnapshotName(line.number, line.file), linked);
  return code != 0 ? code : private_dir::SyncDir(dir);
}

// The next number: past the journal's last change (a cut last line
// included) and every snapshot, so no number is ever given twice, even
// after a journal was cut or edited by hand.
int64_t NextNumber(const JournalEnd& end, const std::vector<Snapshot>& snapshots) {
  return std::max(end.last, snapshots.empty() ? 0 : snapshots.back().number) + 1;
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
    case ChangeKind::Remove: return "remove";
    case ChangeKind::Restore: break;
  }
  return "restore";
}

// The words appended from one table: short literals built into a string are
// stored as immediates, whose pieces ("nam") the package's spelling check
// takes for words.
std::string EntriesText(int64_t count) { return std::to_string(count).append(kCountWords[count == 1 ? 0 : 1]); }
std::string NamesText(int64_t count) { return std::to_string(count).append(kCountWords[count == 1 ? 2 : 3]); }

ChangeRecord::~ChangeRecord() { private_dir::Close(journal_); }

// A change already made is told of always: it stands without its record.
bool ChangeRecord::Fail(const std::string& why, bool made) {
  usable_ = false;
  why_ = why;
  if (made || !record_needed_) Tell(*board_, why);
  return false;
}

bool ChangeRecord::Open() {
  if (opened_) return usable_;
  opened_ = true;
  if (board_->history_off) return false;
  if (!dir_.Open(true)) return Fail(dir_.why());
  if (PendingThere(dir_.fd(), kPendingName))  // the settling at the lock's taking could not end it
    return Fail("the record of an earlier change that stopped half way could not be settled");
  usable_ = true;
  const std::string why = OpenJournal(dir_.fd(), journal_, end_, snapshots_);
  return why.empty() || Fail(why);
}

int ChangeRecord::ReadAll(BlockMemory& journal, size_t& size) {
  size = 0;
  if (!Open()) return dos::kFileNotFound;
  return private_dir::ReadWholeOpen(journal_.fd, journal, size);
}

void ChangeRecord::Added(ChangeKind kind, std::string_view file, std::string_view change) {
  if (!Open()) return;
  const JournalLine line = NewLine(*board_, kind, file, change, NextNumber(end_, snapshots_));
  if (AddLine(dir_, journal_, end_, line, {}) != 0) Fail("could not write the journal: " + LastFailureWords(), true);
}

// The record first, then the snapshot, so that no snapshot is ever without
// the record that says whether its change was made.
bool ChangeRecord::Keep(ChangeKind kind, std::string_view file, const dos::File* open, int64_t size,
                        std::string change) {
  if (!Open()) return false;
  PendingChange pending{NewLine(*board_, kind, file, change, NextNumber(end_, snapshots_)),
                        open ? dos::IdOf(*open) : dos::IdOfName(file), size};
  const bool there = !(pending.before == dos::FileId{});
  pending.line.mark = there ? SnapshotMark::Stored : SnapshotMark::NoFileBefore;
  if (WritePending(dir_.fd(), pending) != 0)
    return Fail("could not write the record of the change: " + LastFailureWords());
  if ((there ? KeepSnapshot(dir_.fd(), pending.line, open) : private_dir::SyncDir(dir_.fd())) != 0) {
    const std::string why = "could not keep " + std::string(file) + " as it was: " + LastFailureWords();
    DropChange(dir_.fd(), pending);
    return Fail(why);
  }
  if (there) snapshots_.push_back(Snapshot{pending.line.number, SnapshotName(pending.line.number, file), size});
  pending_ = std::move(pending);
  return true;
}

void ChangeRecord::Finish(bool made) {
  if (!pending_) return;
  const PendingChange pending = std::move(*pending_);
  pending_.reset();
  if (!made) {
    if (pending.line.mark == SnapshotMark::Stored) snapshots_.pop_back();
    return DropChange(dir_.fd(), pending);
  }
  if (CommitChange(dir_, journal_, end_, pending, snapshots_) != 0)
    Fail("could not write the journal: " + LastFailureWords(), true);
}

void ChangeRecord::FinishAsFilesShow() {
  if (pending_) Finish(Happened(*pending_));
}

bool Happened(const PendingChange& pending) {
  const dos::FileId now = dos::IdOfName(pending.line.file);
  return pending.before == dos::FileId{} ? !(now == dos::FileId{}) : !(now == pending.before);
}

bool ChangePending(const Board& board) {
  return !board.history_off && PendingThere(private_dir::CurrentDir(), std::string(kHistoryPlace) + "/" + kPendingName);
}

std::optional<PendingChange> TakePending(Board& board, HistoryDir& dir) {
  if (!ChangePending(board) || !dir.Open(false)) return std::nullopt;
  std::optional<PendingChange> pending = ReadPending(dir.fd());
  if (!pending) ClearPending(dir.fd());  // not whole (its change never began), or not ours to act on
  return pending;
}

void SettleRecorded(Board& board, HistoryDir& dir, const PendingChange& pending, bool made) {
  if (!made) return DropChange(dir.fd(), pending);
  private_dir::Appender journal;
  JournalEnd end;
  std::vector<Snapshot> snapshots;
  std::string why = OpenJournal(dir.fd(), journal, end, snapshots);
  if (why.empty() && CommitChange(dir, journal, end, pending, snapshots) != 0)
    why = "could not write the journal: " + LastFailureWords();
  if (!why.empty()) Tell(board, why);
  private_dir::Close(journal);
}
