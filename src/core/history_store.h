// What the history keeps on disk in .qmparcel/history of the board: the
// journal, the snapshots NNNNNN.LST and NNNNNN.GRP, and the record of a
// change under way ("pending"), with the words for what goes wrong there.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal_line.h"
#include "platform/dos_file.h"
#include "platform/private_dir.h"

inline constexpr std::string_view kHistoryPlace = ".qmparcel/history";
inline const std::string kJournalName = "journal";
inline const std::string kPendingName = "pending";
inline const std::string kRestoreCopyName = "restore.new";

// The history directory, open while the object lives. A history that every
// user may write is never used (anyone could steer what the program does
// with it), nor, in a board directory that every user may write, one that
// a stranger made: neither the board directory's owner, nor this user, nor
// root.
class HistoryDir {
 public:
  HistoryDir() = default;
  ~HistoryDir();
  HistoryDir(const HistoryDir&) = delete;
  HistoryDir& operator=(const HistoryDir&) = delete;

  // Open it, made first (.qmparcel too) when make is true. False when it
  // cannot be had, with why() in words; a history that is simply not there
  // (and not to be made) leaves why() empty.
  bool Open(bool make);
  int fd() const { return fd_; }
  const std::string& why() const { return why_; }
  // Keep in why() that what failed with the file layer's last failure; false.
  bool Fail(std::string_view what);

 private:
  bool OpenPart(int parent, const std::string& name, const std::string& shown, bool make, int& fd);
  bool Trusted(int fd, const std::string& shown);
  int outer_ = -1, fd_ = -1;
  std::string why_;
};

// The file layer's last failure in the words of the system ("error N"
// where the system gave none), for what is said of the history.
std::string LastFailureWords();

// "000012.LST" for change 12 of the list, "000012.GRP" for a group file.
std::string SnapshotName(int64_t number, std::string_view file);
struct Snapshot {
  int64_t number = 0;
  std::string name;
  int64_t size = 0;
};
// The snapshots in the directory, oldest first.
int ListSnapshots(int dir, std::vector<Snapshot>& snapshots);

// The end of the journal, read from its last and first bytes only: the
// numbers of its last and first changes (0 when there is none; a last line
// cut short counts with its number where that much of it was written) and
// whether its last line is cut short (no line end after it). 0 or the DOS
// error number; a journal not there yet is no error.
struct JournalEnd {
  int64_t last = 0, first = 0;
  bool cut = false;
};
int ReadJournalEnd(const private_dir::Appender& journal, JournalEnd& end);

// The whole journal: its bytes, where each line starts, and each change
// that parses (with its line's index).
struct JournalText {
  std::string bytes;
  std::vector<size_t> starts;
  std::vector<JournalLine> changes;
  std::vector<size_t> change_lines;
};
// The journal's bytes, already read, taken apart.
void SplitJournal(std::string bytes, JournalText& journal);

// A change under way: its journal line, made before the change, the id of
// the file it replaces or removes as it was then (zero: none was there) and
// that file's size when the change read it: what another program adds to
// the old file after that belongs in the live one.
struct PendingChange {
  JournalLine line;
  dos::FileId before;
  int64_t size = -1;  // -1: not known (a record of an older program)
};
// The record is one file written over in place; a line end alone in it
// says that no change is under way.
int WritePending(int dir, const PendingChange& pending);
void ClearPending(int dir);
// True when name is one of the program's own files a change may name: the
// flag list or a group file, as a bare name.
bool IsOwnFileName(std::string_view name);
// True when the file holds a record (dir may be the board, with the path).
bool PendingThere(int dir, const std::string& name);
// The record; none when there is none, when it is not whole (it was being
// written when the program ended, so its change never began), or when it
// names anything but one of the program's own files of the board directory.
std::optional<PendingChange> ReadPending(int dir);
