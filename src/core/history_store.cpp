// The history's files read and written through the private directory calls:
// the directory made and opened without following a link, the journal read
// from its end for the next number, the pending record written and synced.
#include "core/history_store.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "core/flag_list.h"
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

// The id's two numbers and the size read as one line of the pending record,
// and back (a record without the size is an older program's).
std::string IdText(const PendingChange& pending) {
  return std::to_string(pending.before.device) + ":" + std::to_string(pending.before.inode) + ":" +
         std::to_string(pending.size) + "\n";
}
bool ParseId(std::string_view text, PendingChange& pending) {
  const char* at = text.data();
  const char* end = text.data() + text.size();
  auto number = [&](auto& value) {
    const auto [ptr, error] = std::from_chars(at, end, value);
    at = ptr;
    return error == std::errc{};
  };
  if (!number(pending.before.device) || at == end || *at++ != ':' || !number(pending.before.inode)) return false;
  if (at != end && (*at++ != ':' || !number(pending.size))) return false;
  return at == end;
}

// The number of a cut last line, where its number was written whole (the
// tab after it is there): the change it tells of was made, and its number
// must not be given again.
int64_t CutLineNumber(std::string_view tail) {
  const size_t start = tail.rfind('\n') == std::string_view::npos ? 0 : tail.rfind('\n') + 1;
  return LineNumber(tail.substr(start));
}

// Why a part of the history that every user may write (shown so) is not
// used, and how to mend it; what is the part as that sentence names it.
std::string EveryoneWritesWords(const std::string& shown, std::string_view what) {
  return shown + " may be written by every user, so " + std::string(what) + " is not used (chmod o-w " + shown +
         " mends it)";
}

// The number of the journal's first change, from its head; 0 when its
// first line is no change or does not end there.
int64_t FirstNumber(std::string_view head) {
  const size_t end = head.find('\n');
  if (end == std::string_view::npos) return 0;
  const std::optional<JournalLine> first = ParseJournalLine(head.substr(0, end));
  return first ? first->number : 0;
}

}  // namespace

std::string LastFailureWords() {
  const dos::Failure& failure = dos::LastFailure();
  return failure.err != 0 ? std::strerror(failure.err) : "error " + std::to_string(failure.code);
}

HistoryDir::~HistoryDir() {
  private_dir::CloseDir(fd_);
  private_dir::CloseDir(outer_);
}

// A directory in the history's place that is something else is never taken
// or followed: the history is then not kept, and that is said.
bool HistoryDir::Open(bool make) {
  if (!OpenPart(private_dir::CurrentDir(), ".qmparcel", ".qmparcel", make, outer_) ||
      !OpenPart(outer_, "history", std::string(kHistoryPlace), make, fd_))
    return false;
  for (const std::string& name : {kJournalName, kPendingName}) {
    if (!private_dir::EveryoneWrites(fd_, name)) continue;
    const std::string shown = std::string(kHistoryPlace) + "/" + name;
    why_ = EveryoneWritesWords(shown, "the history");
    private_dir::CloseDir(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool HistoryDir::OpenPart(int parent, const std::string& name, const std::string& shown, bool make, int& fd) {
  bool made = false;
  if (private_dir::OpenDir(parent, name, make, fd, made) == 0) {
    if (made && private_dir::SyncDir(parent) != 0) return Fail("could not save " + shown);
    return Trusted(fd, shown);
  }
  const int err = dos::LastFailure().err;
  if (err == ENOENT && !make) return false;
  const std::string kind = private_dir::KindOf(parent, name);
  if ((err == ENOTDIR || err == ELOOP) && !kind.empty()) {
    why_ = shown + " in the board directory is " + kind + ", not a directory";
    return false;
  }
  return Fail("could not make or open " + shown);
}

bool HistoryDir::Trusted(int fd, const std::string& shown) {
  switch (private_dir::Trust(fd)) {
    case private_dir::Trusting::Yes: return true;
    case private_dir::Trusting::EveryoneWrites: why_ = EveryoneWritesWords(shown, "it"); break;
    case private_dir::Trusting::Stranger:
      why_ = shown + " was made by another user in a board directory every user may write, so it is not used";
      break;
  }
  private_dir::CloseDir(fd);
  fd = -1;
  return false;
}

bool HistoryDir::Fail(std::string_view what) {
  why_ = std::string(what) + ": " + LastFailureWords();
  return false;
}

std::string SnapshotName(int64_t number, std::string_view file) {
  std::string digits = std::to_string(number);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  return digits + (IsListName(file) ? ".LST" : ".GRP");
}

int ListSnapshots(int dir, std::vector<Snapshot>& snapshots) {
  std::vector<private_dir::Entry> entries;
  if (const int code = private_dir::ListFiles(dir, entries); code != 0) return code;
  for (const private_dir::Entry& entry : entries)
    if (std::optional<int64_t> number = SnapshotNumber(entry.name))
      snapshots.push_back(Snapshot{*number, entry.name, entry.size});
  std::sort(snapshots.begin(), snapshots.end(),
            [](const Snapshot& a, const Snapshot& b) { return a.number < b.number; });
  return 0;
}

// A tail without one whole change (a long cut line, lines edited by hand)
// is looked through whole.
int ReadJournalEnd(const private_dir::Appender& journal, JournalEnd& end) {
  end = JournalEnd{};
  if (journal.size == 0) return 0;  // no change yet
  std::string head_read, tail;
  const int64_t from = std::max<int64_t>(0, journal.size - static_cast<int64_t>(kTailBytes));
  int code = private_dir::ReadOpenAt(journal.fd, from, kTailBytes, tail);
  if (code == 0 && from > 0) code = private_dir::ReadOpenAt(journal.fd, 0, kHeadBytes, head_read);  // else in the tail
  if (code != 0) return code;
  const std::string_view head = from > 0 ? std::string_view(head_read) : std::string_view(tail).substr(0, kHeadBytes);
  end.cut = !tail.empty() && tail.back() != '\n';
  std::optional<JournalLine> last = LastChange(tail);
  JournalText whole;
  if (!last && from > 0) {
    std::string bytes;
    if ((code = private_dir::ReadOpen(journal.fd, bytes)) != 0) return code;
    SplitJournal(std::move(bytes), whole);
    if (!whole.changes.empty()) last = whole.changes.back();
  }
  end.last = last ? last->number : 0;
  if (end.cut) end.last = std::max(end.last, CutLineNumber(tail));
  end.first = FirstNumber(head);
  return 0;
}

void SplitJournal(std::string bytes_read, JournalText& journal) {
  journal.bytes = std::move(bytes_read);
  const std::string_view bytes = journal.bytes;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    journal.starts.push_back(start);
    if (auto line = end < bytes.size() ? ParseJournalLine(bytes.substr(start, end - start)) : std::nullopt) {
      journal.changes.push_back(std::move(*line));
      journal.change_lines.push_back(journal.starts.size() - 1);
    }
    start = end + 1;
  }
}

int WritePending(int dir, const PendingChange& pending) {
  return private_dir::Overwrite(dir, kPendingName, FormatJournalLine(pending.line) + IdText(pending), true);
}

// Not synced: a record that comes back after a crash is settled again, and
// finds its line in the journal or its change not made.
void ClearPending(int dir) { private_dir::Overwrite(dir, kPendingName, "\n", false); }

bool IsOwnFileName(std::string_view file) {
  return IsListName(file) || (file.size() == 9 && file.starts_with("QMRLGRP.") && file[8] >= '1' && file[8] <= '5');
}

bool PendingThere(int dir, const std::string& name) { return private_dir::SizeAt(dir, name) > 1; }

std::optional<PendingChange> ReadPending(int dir) {
  std::string bytes;
  int64_t size = 0;
  if (private_dir::Read(dir, kPendingName, 0, 0, bytes, size) != 0) return std::nullopt;
  const size_t first = bytes.find('\n');
  if (first == std::string::npos || !bytes.ends_with('\n')) return std::nullopt;
  std::optional<JournalLine> line = ParseJournalLine(std::string_view(bytes).substr(0, first));
  PendingChange pending;
  if (!line || !IsOwnFileName(line->file) ||
      !ParseId(std::string_view(bytes).substr(first + 1, bytes.size() - first - 2), pending))
    return std::nullopt;
  pending.line = std::move(*line);
  return pending;
}
