// Open files with DOS semantics: open and create honour the read-only
// attribute whoever runs the program, records are read and written whole or
// reported short, and a file that was written is on disk once it is closed.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/dos_internal.h"
#include "platform/owners.h"

namespace dos {
using internal::Fail;
using internal::FailErrno;
using internal::ReadFully;
using internal::ReadFullyAt;
using internal::TakeInjectedFault;

namespace internal {

// Read until size bytes came or the file ended; errno or 0.
int ReadFully(int fd, char* buffer, size_t size, size_t& got) {
  got = 0;
  while (got < size) {
    ssize_t n = read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

// The same from offset on, with pread: the position does not move.
int ReadFullyAt(int fd, off_t offset, char* buffer, size_t size, size_t& got) {
  got = 0;
  while (got < size) {
    ssize_t n = pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace internal

namespace {

// Write until all bytes are stored or the device takes no more; errno or 0.
int WriteFully(int fd, const char* buffer, size_t size, size_t& put) {
  put = 0;
  while (put < size) {
    ssize_t n = write(fd, buffer + put, size - put);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    put += static_cast<size_t>(n);
  }
  return 0;
}

// How an open treats the file: the program's own files must be regular
// files reached without a link; the board's files and the file to send may
// be anything a name leads to.
enum class Kind { Any, Own };

// Refuse what DOS refused on a freshly opened fd (a directory; writing a
// read-only file; for own files anything but a regular file), empty it when
// asked, and make it blocking again. errno or 0; detail says why in words.
int Vet(int fd, Kind kind, bool for_writing, bool truncate, const char*& detail) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode) || (kind == Kind::Own && !S_ISREG(st.st_mode))) {
    detail = internal::NotRegularWords(st.st_mode);
    return EISDIR;
  }
  if (for_writing && internal::IsReadOnlyMode(st.st_mode)) {
    detail = "the file is read-only";
    return EACCES;
  }
  if (truncate && S_ISREG(st.st_mode) && st.st_size > 0 && ftruncate(fd, 0) != 0) return errno;
  if (S_ISREG(st.st_mode)) return 0;  // reads and writes of a regular file never heed O_NONBLOCK
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
  return 0;
}

// Put what was written on disk, then close the fd; errno or 0. The File is
// closed afterwards whatever happened.
int Finish(File& f) {
  int err = 0;
  if (f.written && fsync(f.fd) != 0) err = errno;
  if (f.written && err == 0) err = internal::SyncParentDir(f.host_path);
  if (close(f.fd) != 0 && err == 0) err = errno;
  f.fd = -1;
  f.written = false;
  f.write_protected = false;
  return err;
}

// The open(2) of a resolved name. O_NONBLOCK keeps a named pipe from hanging
// the open; own files are never reached through a link. A read-write open of
// an existing file on a read-only file system falls back to reading only.
int OpenFd(const std::string& path, int flags, Kind kind, bool& write_protected) {
  const int common = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (kind == Kind::Own ? O_NOFOLLOW : 0);
  int fd = open(path.c_str(), flags | common, 0666);
  write_protected = false;
  if (fd < 0 && errno == EROFS && (flags & O_ACCMODE) == O_RDWR && (flags & O_CREAT) == 0) {
    fd = open(path.c_str(), (flags & ~O_ACCMODE) | O_RDONLY | common);
    write_protected = fd >= 0;
  }
  return fd;
}

// A file this process has just created is never read-only to it, whatever
// the umask says: it keeps what the umask left and gains the owner's write bit.
int GiveOwnerWrite(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if ((st.st_mode & S_IWUSR) != 0) return 0;
  return fchmod(fd, (st.st_mode & 07777) | S_IWUSR) == 0 ? 0 : errno;
}

// Something other than a regular file in an own file's place is refused
// before anything is opened: a named pipe or a device is never even opened.
// seen is the look taken at the name's path; none when nothing is there.
int RefuseNotRegular(const std::optional<struct stat>& seen, std::string_view operation, std::string_view name) {
  if (seen && !S_ISREG(seen->st_mode))
    return Fail(kAccessDenied, operation, name, 0, internal::NotRegularWords(seen->st_mode));
  return kOk;
}

// The look at path that the name's lookup did not take (it found no exact
// spelling), taken once where the open needs it: to refuse what is no
// regular file, and to know whether a create makes the file.
void LookWhereNeeded(const std::string& path, int flags, Kind kind, std::optional<struct stat>& seen) {
  const bool may_make = (flags & (O_CREAT | O_EXCL)) == O_CREAT;
  struct stat st;
  if (!seen && (kind == Kind::Own || may_make) && lstat(path.c_str(), &st) == 0) seen = st;
}

// The failure of an open: in the layer's own words where it refused the
// file itself, else with the system's reason.
int FailOpen(int err, const char* detail, std::string_view operation, std::string_view name) {
  if (*detail != '\0') return Fail(internal::CodeFromErrno(err), operation, name, 0, detail);
  return FailErrno(err, operation, name);
}

// Open the resolved name with flags and vet it; binds f on success.
int OpenHost(File& f, std::string_view name, int flags, bool truncate, Kind kind, std::string_view operation) {
  if (f.fd >= 0) Finish(f);  // reopening a File lets go of the old file first
  f.name = std::string(name);
  if (int code = TakeInjectedFault(operation, name); code != kOk) return code;
  std::string path, blocked;
  std::optional<struct stat> seen;
  if (int code = internal::Resolve(name, path, blocked, &seen); code != kOk)
    return Fail(code, operation, name, code == kAccessDenied ? EACCES : 0,
                code == kAccessDenied ? internal::BlockedWords(blocked) : std::string());
  LookWhereNeeded(path, flags, kind, seen);
  if (int code = kind == Kind::Own ? RefuseNotRegular(seen, operation, name) : kOk; code != kOk) return code;
  // Made here: nothing stood at the name just before the open (the lock
  // keeps other copies away; a file another program made meanwhile is
  // taken as found).
  const bool made = (flags & O_CREAT) != 0 && ((flags & O_EXCL) != 0 || !seen);
  if (made) operation = "create";  // what failed is then the making of the file
  bool write_protected = false;
  int fd = OpenFd(path, flags, kind, write_protected);
  const char* detail = fd < 0 && kind == Kind::Own && errno == ELOOP ? internal::NotRegularWords(S_IFLNK) : "";
  if (fd < 0) return FailOpen(errno, detail, operation, name);  // ELOOP: a link put there since the look above
  if (made) internal::NoteEntryMade(path);
  // The board's own programs run as the board's user: a file of ours that
  // is made here is the board directory's, whoever made it (a group that
  // cannot be given leaves it as made, which check reports).
  if (made && kind == Kind::Own) GiveBoardOwners(fd);
  int err = made ? GiveOwnerWrite(fd) : 0;
  if (err == 0) err = Vet(fd, kind, (flags & O_ACCMODE) == O_RDWR && !write_protected, truncate, detail);
  if (err != 0) {
    close(fd);
    return FailOpen(err, detail, operation, name);
  }
  f.fd = fd;
  f.host_path = std::move(path);
  f.written = truncate || made;  // a new or emptied file must reach the disk
  f.write_protected = write_protected;
  return kOk;
}

// The open(2) flags of an access.
int AccessFlags(Access access) { return access == Access::ReadWrite ? O_RDWR : O_RDONLY; }

// The injected fault, else 103 for a File that is not open, else 0.
int CheckOpen(const File& f, std::string_view operation) {
  if (int code = TakeInjectedFault(operation, f.name); code != kOk) return code;
  return f.fd < 0 ? Fail(kFileNotOpen, operation, f.name) : kOk;
}

// Bytes in one record; a record is never smaller than one byte.
size_t RecordBytes(const File& f) { return f.record_size > 0 ? static_cast<size_t>(f.record_size) : 1; }

// Write size bytes at the position; 101 when fewer were stored.
int WriteAll(File& f, const void* buffer, size_t size) {
  if (f.write_protected) return Fail(kWriteProtected, "write", f.name, EROFS);
  f.written = true;
  size_t put = 0;
  if (int err = WriteFully(f.fd, static_cast<const char*>(buffer), size, put); err != 0)
    return FailErrno(err, "write", f.name);
  return put < size ? Fail(kShortWrite, "write", f.name) : kOk;
}

}  // namespace

// Open an existing file; ReadWrite fails with 5 on a read-only file.
int Open(File& f, std::string_view name, Access access, int32_t record_size) {
  f.record_size = record_size;
  return OpenHost(f, name, AccessFlags(access), false, Kind::Any, "open");
}

// Create a file, or empty an existing one that may be written.
int Create(File& f, std::string_view name, int32_t record_size) {
  f.record_size = record_size;
  int code = OpenHost(f, name, O_RDWR | O_CREAT | O_EXCL, false, Kind::Any, "create");
  if (code != kAccessDenied || LastFailure().err != EEXIST) return code;
  return OpenHost(f, name, O_RDWR, true, Kind::Any, "create");
}

// Open one of the program's own files: a regular file, not through a link.
int OpenOwn(File& f, std::string_view name, Access access, int32_t record_size) {
  f.record_size = record_size;
  return OpenHost(f, name, AccessFlags(access), false, Kind::Own, "open");
}

// Open an own file for reading and writing, made (empty) where it is not
// there, in one open.
int OpenOrCreateOwn(File& f, std::string_view name, int32_t record_size, bool& made) {
  f.record_size = record_size;
  const int code = OpenHost(f, name, O_RDWR | O_CREAT, false, Kind::Own, "open");
  made = code == kOk && f.written;
  return code;
}

// Create an own file afresh; whatever has that name already is refused.
int CreateOwn(File& f, std::string_view name, int32_t record_size) {
  f.record_size = record_size;
  return OpenHost(f, name, O_RDWR | O_CREAT | O_EXCL, false, Kind::Own, "create");
}

// Close, after putting what was written on disk.
int Close(File& f) {
  if (int code = CheckOpen(f, "close"); code != kOk) {
    if (f.fd >= 0) Finish(f);  // as on Linux, a close that fails still frees the descriptor
    return code;
  }
  int err = Finish(f);
  return err != 0 ? FailErrno(err, "close", f.name) : kOk;
}

// The file's size in bytes.
int FileBytes(File& f, int64_t& bytes) {
  if (int code = CheckOpen(f, "get the size of"); code != kOk) return code;
  struct stat st;
  if (fstat(f.fd, &st) != 0) return FailErrno(errno, "get the size of", f.name);
  bytes = static_cast<int64_t>(st.st_size);
  return kOk;
}

// Whole records in the file.
int RecordCount(File& f, int64_t& count) {
  if (int code = CheckOpen(f, "get the size of"); code != kOk) return code;
  struct stat st;
  if (fstat(f.fd, &st) != 0) return FailErrno(errno, "get the size of", f.name);
  count = static_cast<int64_t>(st.st_size) / static_cast<int64_t>(RecordBytes(f));
  return kOk;
}

// Position before record index.
int SeekRecord(File& f, int64_t index) {
  if (int code = CheckOpen(f, "seek in"); code != kOk) return code;
  off_t offset = static_cast<off_t>(index) * static_cast<off_t>(RecordBytes(f));
  if (lseek(f.fd, offset, SEEK_SET) < 0) return FailErrno(errno, "seek in", f.name);
  return kOk;
}

// Read one whole record; 100 when the file ends inside it.
int ReadRecord(File& f, void* record) {
  if (int code = CheckOpen(f, "read"); code != kOk) return code;
  size_t got = 0;
  if (int err = ReadFully(f.fd, static_cast<char*>(record), RecordBytes(f), got); err != 0)
    return FailErrno(err, "read", f.name);
  return got < RecordBytes(f) ? Fail(kShortRead, "read", f.name) : kOk;
}

// Write one whole record; 101 when the disk took less.
int WriteRecord(File& f, const void* record) {
  if (int code = CheckOpen(f, "write"); code != kOk) return code;
  return WriteAll(f, record, RecordBytes(f));
}

// Read up to size bytes.
int ReadBytes(File& f, void* buffer, size_t size, size_t& got) {
  got = 0;
  if (int code = CheckOpen(f, "read"); code != kOk) return code;
  if (int err = ReadFully(f.fd, static_cast<char*>(buffer), size, got); err != 0) return FailErrno(err, "read", f.name);
  return kOk;
}

int ReadBytesAt(File& f, int64_t offset, void* buffer, size_t size, size_t& got) {
  got = 0;
  if (int code = CheckOpen(f, "read"); code != kOk) return code;
  if (int err = ReadFullyAt(f.fd, static_cast<off_t>(offset), static_cast<char*>(buffer), size, got); err != 0)
    return FailErrno(err, "read", f.name);
  return kOk;
}

// Write all bytes; 101 when the disk took less.
int WriteBytes(File& f, const void* buffer, size_t size) {
  if (int code = CheckOpen(f, "write"); code != kOk) return code;
  return WriteAll(f, buffer, size);
}

// Cut the file to size bytes; the position is its new end.
int Truncate(File& f, int64_t size) {
  if (int code = CheckOpen(f, "cut back"); code != kOk) return code;
  if (f.write_protected) return Fail(kWriteProtected, "cut back", f.name, EROFS);
  f.written = true;
  if (ftruncate(f.fd, static_cast<off_t>(size)) != 0) return FailErrno(errno, "cut back", f.name);
  if (lseek(f.fd, static_cast<off_t>(size), SEEK_SET) < 0) return FailErrno(errno, "cut back", f.name);
  return kOk;
}

// The kernel puts each write of an O_APPEND descriptor at the end: a
// process stopped between looking at the end and writing can never write
// over what another program added meanwhile.
int AppendFromNow(File& f) {
  if (int code = CheckOpen(f, "add to"); code != kOk) return code;
  struct stat st;
  if (fstat(f.fd, &st) != 0) return FailErrno(errno, "add to", f.name);
  const off_t whole = st.st_size - st.st_size % static_cast<off_t>(RecordBytes(f));
  if (whole != st.st_size && (f.write_protected || ftruncate(f.fd, whole) != 0))
    return f.write_protected ? Fail(kWriteProtected, "add to", f.name, EROFS) : FailErrno(errno, "add to", f.name);
  const int flags = fcntl(f.fd, F_GETFL);
  if (flags < 0 || fcntl(f.fd, F_SETFL, flags | O_APPEND) != 0) return FailErrno(errno, "add to", f.name);
  return kOk;
}

// The owner and group where allowed (a plain user may not give a file
// away), then the permission bits, which every owner may set.
int CopyOwnerAndMode(const File& from, File& to) {
  if (int code = CheckOpen(to, "set the permissions of"); code != kOk) return code;
  if (from.fd < 0) return Fail(kFileNotOpen, "set the permissions of", to.name);
  if (int err = TakeOwnersOf(to.fd, from.fd); err != 0) return FailErrno(err, "set the permissions of", to.name);
  return kOk;
}

// Put what was written on disk: the file and its directory entry.
int Sync(File& f) {
  if (int code = CheckOpen(f, "save"); code != kOk) return code;
  if (fsync(f.fd) != 0) return FailErrno(errno, "save", f.name);
  if (int err = internal::SyncParentDir(f.host_path); err != 0) return FailErrno(err, "save", f.name);
  f.written = false;
  return kOk;
}

}  // namespace dos
