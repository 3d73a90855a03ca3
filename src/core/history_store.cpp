// The history's files read and written through the private directory calls:
// the directory made and opened without following a link, the journal read
// from its end for the next number, the pending record written and synced.
#include "core/history_store.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/private_dir.h"

namespace {

constexpr size_t kTailBytes = 4096;
constexpr size_t kHeadBytes = 512;

// The number of a snapshot's name ("000012.LST"); none for any other name.
std::optional<int64_t> SnapshotNumber(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot < 6 || dot > 18 || (name.substr(dot) != ".LST" && name.substr(dot) != ".GRP")) return std::nullopt;
  int64_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + dot, number);
  if (error != std::errc{} || end != name.data() + dot || number <= 0) return std::nullopt;
  return number;
}

// The change on the last whole line of bytes that is one; none when none is.
std::optional<JournalLine> LastChange(std::string_view bytes) {
  size_t end = bytes.rfind('\n');
  while (end != std::string_view::npos && end > 0) {
    const size_t start = bytes.rfind('\n', end - 1);
    const size_t from = start == std::string_view::npos ? 0 : start + 1;
    if (auto line = ParseJournalLine(bytes.substr(from, end - from))) return line;
    if (start == std::string_view::npos) break;
    end = start;
  }
  return std::nullopt;
}

// The id's two numbers as one line of the pending record, and back.
std::string IdText(const dos::FileId& id) { return std::to_string(id.device) + ":" + std::to_string(id.inode) + "\n"; }
std::optional<dos::FileId> ParseId(std::string_view text) {
  dos::FileId id;
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto a = std::from_chars(text.data(), text.data() + colon, id.device);
  const auto b = std::from_chars(text.data() + colon + 1, text.data() + text.size(), id.inode);
  if (a.ec != std::errc{} || b.ec != std::errc{} || b.ptr != text.data() + text.size()) return std::nullopt;
  return id;
}

}  // namespace

HistoryDir::~HistoryDir() {
  private_dir::CloseDir(fd_);
  private_dir::CloseDir(outer_);
}

// A directory in the history's place that is something else is never taken
// or followed: the history is then not kept, and that is said.
bool HistoryDir::Open(bool make) {
  return OpenPart(private_dir::CurrentDir(), ".qmparcel", ".qmparcel", make, outer_) &&
         OpenPart(outer_, "history", std::string(kHistoryPlace), make, fd_);
}

bool HistoryDir::OpenPart(int parent, const std::string& name, const std::string& shown, bool make, int& fd) {
  bool made = false;
  const int err = private_dir::OpenDir(parent, name, make, fd, made);
  if (err == 0 && made) {
    if (const int unsaved = private_dir::SyncDir(parent); unsaved != 0) return Fail("could not save " + shown, unsaved);
  }
  if (err == 0) return true;
  if (err == ENOENT && !make) return false;
  const std::string kind = private_dir::KindOf(parent, name);
  if ((err == ENOTDIR || err == ELOOP) && !kind.empty()) {
    why_ = shown + " in the board directory is " + kind + ", not a directory";
    return false;
  }
  return Fail("could not make or open " + shown, err);
}

bool HistoryDir::Fail(std::string_view what, int err) {
  why_ = std::string(what) + ": " + std::strerror(err);
  return false;
}

std::string SnapshotName(int64_t number, std::string_view file) {
  std::string digits = std::to_string(number);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return digits + (file == "QMRL.LST" ? ".LST" : ".GRP");
}

int ListSnapshots(int dir, std::vector<Snapshot>& snapshots) {
  std::vector<private_dir::Entry> entries;
  if (const int err = private_dir::ListFiles(dir, entries); err != 0) return err;
  for (const private_dir::Entry& entry : entries)
    if (std::optional<int64_t> number = SnapshotNumber(entry.name))
      snapshots.push_back(Snapshot{*number, entry.name, entry.size});
  std::sort(snapshots.begin(), snapshots.end(), [](const Snapshot& a, const Snapshot& b) { return a.number < b.number; });
  return 0;
}

// A tail without one whole change (a long cut line, lines edited by hand)
// is looked through whole.
int ReadJournalEnd(int dir, JournalEnd& end) {
  std::string head, tail;
  int64_t size = 0;
  int err = private_dir::ReadEnds(dir, kJournalName, kHeadBytes, kTailBytes, head, tail, size);
  if (err != 0) return err == ENOENT ? 0 : err;  // no journal yet: no change
  end.cut = !tail.empty() && tail.back() != '\n';
  std::optional<JournalLine> last = LastChange(tail);
  JournalText whole;
  if (!last && size > static_cast<int64_t>(tail.size()) && (err = ReadJournal(dir, whole)) != 0) return err;
  if (!last && !whole.changes.empty()) last = whole.changes.back();
  end.last = last ? last->number : 0;
  const size_t first_end = head.find('\n');
  std::optional<JournalLine> first;
  if (first_end != std::string::npos) first = ParseJournalLine(std::string_view(head).substr(0, first_end));
  end.first = first ? first->number : 0;
  return 0;
}

int ReadJournal(int dir, JournalText& journal) {
  int64_t size = 0;
  if (const int err = private_dir::Read(dir, kJournalName, 0, 0, journal.bytes, size); err != 0) return err;
  const std::string_view bytes = journal.bytes;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    journal.starts.push_back(start);
    if (auto line = end < bytes.size() ? ParseJournalLine(bytes.substr(start, end - start)) : std::nullopt) {
      journal.changes.push_back(std::move(*line));
      journal.change_lines.push_back(journal.starts.size() - 1);
    } else {
      journal.bad_lines.push_back(static_cast<int64_t>(journal.starts.size()));
    }
    start = end + 1;
  }
  return 0;
}

int WritePending(int dir, const PendingChange& pending) {
  return private_dir::Overwrite(dir, kPendingName, FormatJournalLine(pending.line) + IdText(pending.before), true);
}

// Not synced: a record that comes back after a crash is settled again, and
// finds its line in the journal or its change not made.
void ClearPending(int dir) { private_dir::Overwrite(dir, kPendingName, "\n", false); }

bool PendingThere(int dir, const std::string& name) { return private_dir::SizeAt(dir, name) > 1; }

std::optional<PendingChange> ReadPending(int dir) {
  std::string bytes;
  int64_t size = 0;
  if (private_dir::Read(dir, kPendingName, 0, 0, bytes, size) != 0) return std::nullopt;
  const size_t first = bytes.find('\n');
  if (first == std::string::npos || !bytes.ends_with('\n')) return std::nullopt;
  std::optional<JournalLine> line = ParseJournalLine(std::string_view(bytes).substr(0, first));
  std::optional<dos::FileId> id = ParseId(std::string_view(bytes).substr(first + 1, bytes.size() - first - 2));
  if (!line || !id) return std::nullopt;
  return PendingChange{std::move(*line), *id};
}
