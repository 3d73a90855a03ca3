// A replacing step keeps the old file's name to the last: the old file first
// gets the backup's name as a second name (a hard link), then the new file
// takes the name over it in one rename. So the name is never missing, and
// the files prove at every moment how far a step came. Once the lease on
// the old file is let go, an open that waited for it gets the old file: the
// step waits until that program is done with it, carries what it appended
// to the live file, and cuts the old one back to what it was.
#include "core/board_change.h"

#include <cerrno>

#include "core/flag_list.h"
#include "core/group_file.h"
#include "core/late_appends.h"
#include "core/settle.h"
#include "platform/lease.h"
#include "platform/private_dir.h"

namespace {

// How long the step waits, at its end, for a program that opened the old
// file while the step ran: long enough for a DOS program's append, short
// enough that a program that keeps it open does not hold the board. What it
// appends later is carried over by the next change's settling.
constexpr int kLateWaitMs = 5000;

// A file to be removed is only read (one that may not be written may still
// be removed, as on DOS); the others are read and written.
dos::Access AccessFor(Opening how) { return how == Opening::Remove ? dos::Access::ReadOnly : dos::Access::ReadWrite; }

// A file system that gives a file no second name (FAT, some network and
// FUSE ones) says so in one of these.
bool NoLinksHere(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == EXDEV || err == EMLINK || err == ENOSYS;
}

// Stand after the file's last whole record.
Outcome SeekToEnd(dos::File& file) {
  int64_t records = 0;
  if (Outcome o = Checked(dos::RecordCount(file, records), Site{Subsystem::Flags, 0x69}); !o.ok()) return o;
  return Checked(dos::SeekRecord(file, records), Site{Subsystem::Flags, 0x6A});
}

// A file that is not there is made for these openings, afresh.
bool MadeWhenMissing(Opening how) { return how == Opening::Append || how == Opening::Replace; }

// The wait for a program that opened the old file: told to nobody and ended
// by nothing but its time, as the change it follows is made.
void NoNotice(void*, const WaitNotice&) {}
bool NeverEnding(void*) { return false; }
constexpr BoardCallbacks kPatient{nullptr, NoNotice, nullptr, NeverEnding, nullptr, nullptr};

}  // namespace

BoardChange::BoardChange(Board& board, ChangeKind kind, std::string_view name)
    : board_(&board), kind_(kind), name_(name), record_(board) {}

BoardChange::~BoardChange() {
  if (!committed_) RollBack();
}

Outcome BoardChange::Begin() {
  if (Outcome o = lock_.Take(*board_); !o.ok()) return o;
  return lock_.outermost() ? SettleBoard(*board_) : Outcome{};
}

Outcome BoardChange::Open(Opening how, int& code) {
  for (bool again = true; again;)
    if (Outcome o = OpenOnce(how, code, again); !o.ok() || code != dos::kOk) return o;
  size_at_open_ = private_dir::SizeOf(file_.fd);  // -1 where it cannot be told: nothing is then carried over
  read_only_ = how == Opening::Remove;
  return Outcome{};
}

// One open and lease; again when the name led elsewhere once the wait was
// over (the other program replaced or removed the file), to open it anew.
Outcome BoardChange::OpenOnce(Opening how, int& code, bool& again) {
  again = false;
  bool made = false;
  code = MadeWhenMissing(how) ? dos::OpenOrCreateOwn(file_, name_, OwnRecordBytes(name_), made)
                              : dos::OpenOwn(file_, name_, AccessFor(how), OwnRecordBytes(name_));
  if (code != dos::kOk) {
    // One this user may not read may still be removed, as DOS removed it.
    const bool unreadable = how == Opening::Remove && code == dos::kAccessDenied && dos::LastFailure().err == EACCES;
    if (unreadable) code = dos::kOk;
    return Outcome{};
  }
  if (Outcome o = lease_.Take(*board_, file_); !o.ok()) return o;
  if (LeaseStillNamed(lease_, file_, name_)) return Outcome{};
  lease_.Release();
  again = true;
  return Checked(dos::Close(file_), Site{Subsystem::Host, 0x31});
}

// Under the lease every write goes at the file's end as it is at that
// moment (the kernel puts it there), so even a step stopped past the lease
// break, while another program got the file and added to it, writes after
// that program's entry, never over it; a partial entry at the end (a write
// that a full disk or a crash cut short: the lease shows nobody else has the
// file open) is cut off first, so the list stays whole entries. Where no
// lease can be had the end is looked at before each write, and a partial
// entry there written over, as ever.
Outcome BoardChange::Append(const void* bytes, size_t size) {
  if (lease_.breaking()) {
    lease_.Release();
    if (Outcome o = lease_.Take(*board_, file_); !o.ok()) return o;
    at_end_ = false;
  }
  if (!at_end_ && lease_.held()) {
    if (Outcome o = Checked(dos::AppendFromNow(file_), Site{Subsystem::Flags, 0x6B}); !o.ok()) return o;
    at_end_ = true;
  } else if (!lease_.held()) {
    if (Outcome o = SeekToEnd(file_); !o.ok()) return o;
  }
  return Checked(dos::WriteBytes(file_, bytes, size), Site{Subsystem::Flags, 5});
}

// The list is counted by its size alone, as it was at the open.
std::optional<int64_t> BoardChange::Count() const {
  if (file_.fd < 0) return std::nullopt;
  if (IsListName(name_)) return size_at_open_ < 0 ? std::nullopt : std::optional<int64_t>(size_at_open_ / kEntryBytes);
  std::string bytes;
  if (private_dir::ReadOpen(file_.fd, bytes) != 0) return std::nullopt;
  return CountTextLines(bytes);
}

Outcome BoardChange::Keep(std::string words) {
  kept_ = true;
  record_.Keep(kind_, name_, file_.fd >= 0 ? &file_ : nullptr, size_at_open_, std::move(words));
  return Outcome{};
}

// The old backup goes only now, once the new file is whole and on disk, so
// a step that fails before leaves the file and its backup as they were.
Outcome BoardChange::PutInPlace(std::string_view scratch) {
  scratch_ = std::string(scratch);
  dos::DeleteOwn(kBackupName);  // a missing backup is normal; one that stays makes the link refuse
  int code = dos::LinkOwn(name_, kBackupName);
  if (code != dos::kOk && NoLinksHere(dos::LastFailure().err)) code = CopyToBackup();
  if (Outcome o = Checked(code, Site{Subsystem::Flags, 0x32}); !o.ok()) return o;
  if (Outcome o = Checked(dos::PutInPlace(scratch, name_), Site{Subsystem::Flags, 0x33}); !o.ok()) return o;
  scratch_.clear();
  replaced_ = true;
  return Outcome{};
}

// Where the old file can have no second name, the backup is a copy of it,
// made afresh and on disk before the new file takes the name: 0 or the DOS
// error number.
int BoardChange::CopyToBackup() {
  dos::File backup;
  int code = dos::CreateOwn(backup, kBackupName, 1);
  std::string bytes;
  if (code == dos::kOk) code = private_dir::ReadOpen(file_.fd, bytes);
  if (code == dos::kOk) code = dos::WriteBytes(backup, bytes.data(), bytes.size());
  if (code == dos::kOk) code = dos::CopyOwnerAndMode(file_, backup);
  const int closed = backup.fd >= 0 ? dos::Close(backup) : dos::kOk;
  if (code == dos::kOk) code = closed;
  if (code != dos::kOk) dos::DeleteOwn(kBackupName);
  return code;
}

// Where there was no file, none may have come meanwhile (a DOS program's
// own new list): the copy takes the name only if it is still free.
Outcome BoardChange::PutInPlaceFrom(int dir, const std::string& name) {
  std::string target = file_.host_path;
  if (target.empty() && dos::ResolveName(name_, target) != dos::kOk) target = name_;
  const int code = file_.fd >= 0 ? private_dir::MoveOver(dir, name, private_dir::CurrentDir(), target)
                                 : private_dir::MoveNew(dir, name, private_dir::CurrentDir(), target);
  if (Outcome o = Checked(code, Site{Subsystem::Host, 0x34}); !o.ok()) return o;
  replaced_ = true;
  return Checked(private_dir::SyncDir(private_dir::CurrentDir()), Site{Subsystem::Host, 0x35});
}

Outcome BoardChange::Remove(int& code) {
  code = dos::DeleteOwn(name_);
  replaced_ = code == dos::kOk;
  return Outcome{};
}

Outcome BoardChange::Commit(std::string_view words) {
  Outcome o;
  if (file_.fd >= 0 && file_.written) o = Checked(dos::Sync(file_), Site{Subsystem::Flags, 0x46});
  lease_.Release();
  if (o.ok() && replaced_) o = CarryLateAppends();
  if (!o.ok()) return o;
  committed_ = true;
  if (replaced_ || !words.empty()) ++board_->changes_made;
  // The file was held for the step alone: a close that fails loses nothing
  // that is not on disk already, so it does not undo a change that is made.
  if (file_.fd >= 0) dos::Close(file_);
  if (kept_ && record_.number() != 0) board_->last_kept = record_.number();
  if (kept_)
    record_.Finish(true);
  else if (!words.empty())
    record_.Added(kind_, name_, words);
  lock_.Release();
  return Outcome{};
}

// An open that waited for our lease on the old file has it now: once no
// other program has it open (its lease can be had again), what was written
// past the end it had when the step read it goes to the live file, and the
// old file (the backup, the snapshot) is cut back to what it was.
Outcome BoardChange::CarryLateAppends() {
  if (file_.fd < 0 || size_at_open_ < 0) return Outcome{};
  Board patient = *board_;
  patient.wait_limit_ms = kLateWaitMs;
  patient.keyboard_fd = -1;
  patient.callbacks = &kPatient;
  FileLease old;
  if (!old.Take(patient, file_).ok()) return Outcome{};  // still open there: the next settling carries it
  int64_t bytes = 0;
  if (dos::FileBytes(file_, bytes) != dos::kOk || bytes <= size_at_open_) return Outcome{};
  std::string late(static_cast<size_t>(bytes - size_at_open_), '\0');
  size_t got = 0;
  if (Outcome o =
          Checked(dos::ReadBytesAt(file_, size_at_open_, late.data(), late.size(), got), Site{Subsystem::Flags, 0x65});
      !o.ok())
    return o;
  late.resize(got);
  if (Outcome o = AddToLive(*board_, name_, WholePart(name_, late)); !o.ok()) return o;
  if (!read_only_) return Checked(dos::Truncate(file_, size_at_open_), Site{Subsystem::Flags, 0x66});
  // A removed file is left only as the snapshot, a second name of it.
  if (record_.number() != 0) private_dir::Truncate(record_.dir(), SnapshotName(record_.number(), name_), size_at_open_);
  return Outcome{};
}

// What was not committed is undone where it can be: a scratch file of ours
// goes, and a change recorded before it was made loses its record again
// (the history looks at the files to tell whether it was made).
void BoardChange::RollBack() {
  lease_.Release();
  if (file_.fd >= 0) dos::Close(file_);
  if (!scratch_.empty()) dos::DeleteOwn(scratch_);
  if (kept_) record_.FinishAsFilesShow();
  lock_.Release();
}

Outcome WaitForOtherCopies(Board& board) {
  BoardLock lock;
  if (Outcome o = lock.Take(board, BoardLock::Unlockable::Try); !o.ok() || !lock.taken()) return o;
  return lock.outermost() ? SettleBoard(board) : Outcome{};
}

Outcome OpenBesideSteps(Board& board, dos::File& file, std::string_view name, dos::Access access, int32_t record_size,
                        int& code) {
  code = dos::OpenOwn(file, name, access, record_size);
  if (code != dos::kSharingViolation && code != dos::kFileNotFound) return Outcome{};
  if (board.lock_depth > 0) return Outcome{};  // our own step: no other copy's to wait for
  if (Outcome o = WaitForOtherCopies(board); !o.ok()) return o;
  code = dos::OpenOwn(file, name, access, record_size);
  return Outcome{};
}
