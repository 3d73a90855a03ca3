// The program's own directory and its files through the *at calls on
// directory descriptors, with O_NOFOLLOW on every open, so that a link put in
// the history's place can never lead a write out of the board.
#include "platform/private_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_internal.h"
#include "platform/owners.h"

namespace private_dir {
namespace internal {
namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

// Why a directory's open (failed with err) found no directory: ELOOP for a
// symbolic link, which O_NOFOLLOW with O_DIRECTORY reports as ENOTDIR, else
// ENOTDIR; err itself when nothing is there any more.
int WhatStandsInstead(int dir, const std::string& name, int err) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return err;
  return S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
}

}  // namespace

// Looked at first, so a device is never opened. Nothing of the history is
// ever made for every user to write: the board's group may share it, as the
// board's sysops share the board, and what is made here is the board's
// (platform/owners.h).
int OpenRegular(int dir, const std::string& name, int flags, mode_t mode) {
  struct stat st;
  int err = 0;
  const bool there = fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (there && !S_ISREG(st.st_mode)) err = S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  const int fd = err == 0 ? openat(dir, name.c_str(), flags | kOpenFlags, mode) : -1;
  if (fd < 0) {
    if (err != 0) errno = err;
    return -1;
  }
  if (fstat(fd, &st) != 0)
    err = errno;
  else if (!S_ISREG(st.st_mode))
    err = EINVAL;  // put there since the look above
  else if (fcntl(fd, F_SETFL, flags & O_APPEND) != 0)
    err = errno;  // blocking again
  if (err == 0 && !there && (flags & O_CREAT) != 0) GiveSharedLooks(fd);
  if (err == 0) return fd;
  close(fd);
  errno = err;
  return -1;
}

// Opened first and made only when missing: the directory is there at every
// change but the first. Its bits are given once, by GiveSharedLooks, which
// knows when a chmod would cost the set-group-id bit it took from above.
int OpenDir(int dir, const std::string& name, bool create, int& fd, bool& made) {
  made = false;
  fd = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | kOpenFlags);
  if (fd < 0 && (errno == ENOTDIR || errno == ELOOP)) return WhatStandsInstead(dir, name, errno);
  if (fd >= 0 || errno != ENOENT || !create) return fd >= 0 ? 0 : errno;
  made = mkdirat(dir, name.c_str(), 0775) == 0;
  if (!made && errno != EEXIST) return errno;  // EEXIST: another copy made it meanwhile
  fd = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | kOpenFlags);
  if (fd >= 0 && made) GiveSharedLooks(fd);
  return fd >= 0 ? 0 : errno;
}

}  // namespace internal

namespace {

using dos::internal::FailErrno;
using dos::internal::ReadFullyAt;
using dos::internal::TakeInjectedFault;
using internal::OpenRegular;

// 0 for no errno, else the DOS number of err, recorded as what failed.
int Result(int err, std::string_view operation, std::string_view name) {
  return err == 0 ? 0 : FailErrno(err, operation, name);
}

// Write all bytes at offset (the end when offset is -1); errno or 0.
int WriteAllAt(int fd, std::string_view bytes, int64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = offset < 0 ? write(fd, bytes.data(), bytes.size())
                                 : pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    bytes.remove_prefix(static_cast<size_t>(n));
    if (offset >= 0) offset += n;
  }
  return 0;
}

// Copy every byte of in (from its start, its position untouched) to out; errno or 0.
int CopyBytes(int in, int out) {
  char buffer[64 * 1024];
  for (off_t at = 0;;) {
    const ssize_t n = pread(in, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    if (const int err = WriteAllAt(out, std::string_view(buffer, static_cast<size_t>(n)), -1); err != 0) return err;
    at += n;
  }
}

// Give the new file the source's mode and modification time, never its
// owner: a copy is this user's, or the board's (see platform/owners.h).
int TakeLooks(int source, int copy) {
  struct stat st;
  if (fstat(source, &st) != 0) return errno;
  if (fchmod(copy, st.st_mode & 07775) != 0) return errno;
  const timespec times[2] = {st.st_atim, st.st_mtim};
  return futimens(copy, times) == 0 ? 0 : errno;
}

// Copy the open source as name in dir, created afresh; the new file is synced.
int CopyOpenFile(int source, int dir, const std::string& name) {
  const int copy = OpenRegular(dir, name, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (copy < 0) return errno;
  int err = CopyBytes(source, copy);
  if (err == 0) err = TakeLooks(source, copy);
  if (err == 0 && fsync(copy) != 0) err = errno;
  close(copy);
  if (err != 0) unlinkat(dir, name.c_str(), 0);
  return err;
}

// A hard link to the open file, made through /proc so that it is the very
// file open (no name can be swapped in meanwhile); errno or 0.
int LinkOpenFile(int source_fd, int dir, const std::string& name) {
  const std::string proc = "/proc/self/fd/" + std::to_string(source_fd);
  return linkat(AT_FDCWD, proc.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// A hard link to the regular file the path names (a link itself is linked
// as a link, so it is refused afterwards); errno or 0.
int LinkNamedFile(const std::string& path, int dir, const std::string& name) {
  if (linkat(AT_FDCWD, path.c_str(), dir, name.c_str(), 0) != 0) return errno;
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) return 0;
  unlinkat(dir, name.c_str(), 0);
  return EINVAL;
}

}  // namespace

// The calls themselves, each giving the errno of what failed (or 0).
namespace {
namespace raw {

void CloseDir(int fd) {
  if (fd >= 0 && fd != AT_FDCWD) close(fd);
}

// A file system that cannot sync directories (EINVAL) is taken as it is.
int SyncDir(int fd) {
  const int dir = fd == AT_FDCWD ? open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : fd;
  if (dir < 0) return errno == EACCES ? 0 : errno;  // a board this user may not read: as the file layer does
  const int err = fsync(dir) == 0 || errno == EINVAL ? 0 : errno;
  if (dir != fd) close(dir);
  return err;
}

std::string KindOf(int dir, const std::string& name) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISREG(st.st_mode)) return "a regular file";
  if (S_ISFIFO(st.st_mode)) return "a named pipe";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a device";
}

int WriteTrouble(int dir) {
  struct statvfs vfs;
  const int fd = dir == AT_FDCWD ? open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : dir;
  const bool read_only = fd >= 0 && fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
  if (fd != dir && fd >= 0) close(fd);
  if (read_only) return EROFS;
  return faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) == 0 ? 0 : EACCES;
}

int ListFiles(int dir, std::vector<Entry>& entries) {
  const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = fd >= 0 ? fdopendir(fd) : nullptr;
  if (listing == nullptr) {
    const int err = errno;
    if (fd >= 0) close(fd);
    return err;
  }
  while (const dirent* item = readdir(listing)) {
    struct stat st;
    if (fstatat(dir, item->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      entries.push_back(Entry{item->d_name, static_cast<int64_t>(st.st_size)});
  }
  closedir(listing);
  return 0;
}

bool Exists(int dir, const std::string& name) {
  struct stat st;
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

dos::FileId IdOf(int dir, const std::string& name) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return dos::FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

int Read(int dir, const std::string& name, int64_t offset, size_t most, std::string& bytes, int64_t& size) {
  const int fd = OpenRegular(dir, name, O_RDONLY);
  if (fd < 0) return errno;
  struct stat st;
  int err = fstat(fd, &st) == 0 ? 0 : errno;
  size = err == 0 ? static_cast<int64_t>(st.st_size) : 0;
  const int64_t left = offset < size ? size - offset : 0;
  bytes.resize(most == 0 || static_cast<int64_t>(most) > left ? static_cast<size_t>(left) : most);
  size_t got = 0;
  if (err == 0) err = ReadFullyAt(fd, static_cast<off_t>(offset), bytes.data(), bytes.size(), got);
  bytes.resize(got);
  close(fd);
  return err;
}

int ReadWholeOpen(int fd, BlockMemory& bytes, size_t& size) {
  size = 0;
  struct stat st;
  int err = fstat(fd, &st) == 0 ? 0 : errno;
  if (err == 0) bytes = BlockMemory(static_cast<size_t>(st.st_size));
  return err != 0 ? err : ReadFullyAt(fd, 0, static_cast<char*>(bytes.data()), bytes.size(), size);
}

int ReadWhole(int dir, const std::string& name, BlockMemory& bytes, size_t& size) {
  size = 0;
  const int fd = OpenRegular(dir, name, O_RDONLY);
  if (fd < 0) return errno;
  const int err = ReadWholeOpen(fd, bytes, size);
  close(fd);
  return err;
}

int64_t SizeOf(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

int ReadOpen(int fd, std::string& bytes) {
  bytes.clear();
  char buffer[64 * 1024];
  for (off_t at = 0;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : 0;
    bytes.append(buffer, static_cast<size_t>(n));
    at += n;
  }
}

int WriteNew(int dir, const std::string& name, std::string_view bytes) {
  const int fd = OpenRegular(dir, name, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) return errno;
  int err = WriteAllAt(fd, bytes, -1);
  if (err == 0 && fdatasync(fd) != 0) err = errno;
  close(fd);
  if (err != 0) unlinkat(dir, name.c_str(), 0);
  return err;
}

int Replace(int dir, const std::string& name, std::string_view bytes) {
  const std::string fresh = name + ".new";
  unlinkat(dir, fresh.c_str(), 0);  // one a killed run left is never written into
  if (const int err = WriteNew(dir, fresh, bytes); err != 0) return err;
  if (renameat(dir, fresh.c_str(), dir, name.c_str()) == 0) return 0;
  const int err = errno;
  unlinkat(dir, fresh.c_str(), 0);
  return err;
}

int Overwrite(int dir, const std::string& name, std::string_view bytes, bool sync) {
  const int fd = OpenRegular(dir, name, O_RDWR | O_CREAT);
  if (fd < 0) return errno;
  int err = WriteAllAt(fd, bytes, 0);
  if (err == 0 && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) err = errno;
  if (err == 0 && sync && fdatasync(fd) != 0) err = errno;
  close(fd);
  return err;
}

int64_t SizeAt(int dir, const std::string& name) {
  struct stat st;
  if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

int Remove(int dir, const std::string& name) {
  return unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
}

// Not O_APPEND: Linux's pwrite writes at the end of such a file whatever
// the offset, and the marks are written inside it. Every writer holds the
// board lock, so the size read here stays the end.
int OpenAppend(int dir, const std::string& name, Appender& file) {
  file.fd = OpenRegular(dir, name, O_RDWR | O_CREAT);
  if (file.fd < 0) return errno;
  struct stat st;
  if (fstat(file.fd, &st) != 0) return errno;
  file.size = static_cast<int64_t>(st.st_size);
  return 0;
}

int WriteAt(Appender& file, int64_t offset, std::string_view bytes) { return WriteAllAt(file.fd, bytes, offset); }

int Append(Appender& file, std::string_view bytes) {
  if (const int err = WriteAllAt(file.fd, bytes, file.size); err != 0) {
    if (ftruncate(file.fd, static_cast<off_t>(file.size)) != 0) {
      // what stays is a cut line at the end, which every reader passes over
    }
    return err;
  }
  file.size += static_cast<int64_t>(bytes.size());
  return 0;
}

int SyncData(Appender& file) { return fdatasync(file.fd) == 0 ? 0 : errno; }

void Close(Appender& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
}

int KeepAs(int source_fd, const std::string& source_path, int dir, const std::string& name, bool& linked) {
  int err = source_fd >= 0 ? LinkOpenFile(source_fd, dir, name) : LinkNamedFile(source_path, dir, name);
  if (err == ENOENT && source_fd >= 0) err = LinkNamedFile(source_path, dir, name);  // no /proc mounted
  linked = err == 0;
  if (linked || err == EEXIST || source_fd < 0) return err;
  return CopyOpenFile(source_fd, dir, name);
}

int CopyAs(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name) {
  const int source = OpenRegular(from_dir, from_name, O_RDONLY);
  if (source < 0) return errno;
  const int err = CopyOpenFile(source, to_dir, to_name);
  close(source);
  return err;
}

int MoveOver(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name) {
  return renameat(from_dir, from_name.c_str(), to_dir, to_name.c_str()) == 0 ? 0 : errno;
}

// renameat2's RENAME_NOREPLACE; where a file system lacks it, a link and an
// unlink, which refuse an existing target too.
int MoveNew(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name) {
  constexpr unsigned kNoReplace = 1;
  if (syscall(SYS_renameat2, from_dir, from_name.c_str(), to_dir, to_name.c_str(), kNoReplace) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (linkat(from_dir, from_name.c_str(), to_dir, to_name.c_str(), 0) != 0) return errno;
  return unlinkat(from_dir, from_name.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace raw
}  // namespace

// Each call below counts as one operation of the file layer (a test may
// make it fail) and gives 0 or the DOS number of its errno, recorded with
// the name for the operator's words, as the board's own files do.
namespace {

int Fault(std::string_view operation, std::string_view name) { return TakeInjectedFault(operation, name); }

}  // namespace

int CurrentDir() { return AT_FDCWD; }

int OpenDir(int dir, const std::string& name, bool create, int& fd, bool& made) {
  fd = -1;
  made = false;
  if (const int code = Fault("open", name); code != 0) return code;
  return Result(internal::OpenDir(dir, name, create, fd, made), "open", name);
}

void CloseDir(int fd) { raw::CloseDir(fd); }

int SyncDir(int fd) {
  if (const int code = Fault("sync", "."); code != 0) return code;
  return Result(raw::SyncDir(fd), "sync", ".");
}

std::string KindOf(int dir, const std::string& name) { return raw::KindOf(dir, name); }

bool EveryoneWrites(int dir, const std::string& name) {
  struct stat st;
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && (st.st_mode & S_IWOTH) != 0;
}

Trusting Trust(int fd) {
  struct stat mine, board;
  if (fstat(fd, &mine) != 0) return Trusting::Yes;  // nothing to judge by: its opens will fail on their own
  if ((mine.st_mode & S_IWOTH) != 0) return Trusting::EveryoneWrites;
  if (stat(".", &board) != 0 || (board.st_mode & S_IWOTH) == 0) return Trusting::Yes;
  const bool known = mine.st_uid == 0 || mine.st_uid == geteuid() || mine.st_uid == board.st_uid;
  return known ? Trusting::Yes : Trusting::Stranger;
}

int WriteTrouble(int dir) { return raw::WriteTrouble(dir); }

int ListFiles(int dir, std::vector<Entry>& entries) {
  if (const int code = Fault("list", "."); code != 0) return code;
  return Result(raw::ListFiles(dir, entries), "list", ".");
}

bool Exists(int dir, const std::string& name) { return raw::Exists(dir, name); }

dos::FileId IdOf(int dir, const std::string& name) { return raw::IdOf(dir, name); }

int Read(int dir, const std::string& name, int64_t offset, size_t most, std::string& bytes, int64_t& size) {
  bytes.clear();
  size = 0;
  if (const int code = Fault("read", name); code != 0) return code;
  return Result(raw::Read(dir, name, offset, most, bytes, size), "read", name);
}

int64_t SizeOf(int fd) { return raw::SizeOf(fd); }

int ReadWhole(int dir, const std::string& name, BlockMemory& bytes, size_t& size) {
  size = 0;
  if (const int code = Fault("read", name); code != 0) return code;
  return Result(raw::ReadWhole(dir, name, bytes, size), "read", name);
}

int ReadWholeOpen(int fd, BlockMemory& bytes, size_t& size) {
  size = 0;
  if (const int code = Fault("read", ""); code != 0) return code;
  return Result(raw::ReadWholeOpen(fd, bytes, size), "read", "");
}

int ReadOpen(int fd, std::string& bytes) {
  if (const int code = Fault("read", ""); code != 0) return code;
  return Result(raw::ReadOpen(fd, bytes), "read", "");
}

int ReadOpenAt(int fd, int64_t offset, size_t most, std::string& bytes) {
  bytes.resize(most);
  if (const int code = Fault("read", ""); code != 0) return code;
  size_t got = 0;
  const int err = ReadFullyAt(fd, static_cast<off_t>(offset), bytes.data(), most, got);
  bytes.resize(got);
  return Result(err, "read", "");
}

int WriteNew(int dir, const std::string& name, std::string_view bytes) {
  if (const int code = Fault("write", name); code != 0) return code;
  return Result(raw::WriteNew(dir, name, bytes), "write", name);
}

int Replace(int dir, const std::string& name, std::string_view bytes) {
  if (const int code = Fault("write", name); code != 0) return code;
  return Result(raw::Replace(dir, name, bytes), "write", name);
}

int Overwrite(int dir, const std::string& name, std::string_view bytes, bool sync) {
  if (const int code = Fault("write", name); code != 0) return code;
  return Result(raw::Overwrite(dir, name, bytes, sync), "write", name);
}

int64_t SizeAt(int dir, const std::string& name) { return raw::SizeAt(dir, name); }

int Truncate(int dir, const std::string& name, int64_t size) {
  if (const int code = Fault("cut back", name); code != 0) return code;
  const int fd = OpenRegular(dir, name, O_WRONLY);
  int err = fd < 0 ? errno : 0;
  if (err == 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) err = errno;
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (fd >= 0) close(fd);
  return Result(err, "cut back", name);
}

int Remove(int dir, const std::string& name) {
  if (const int code = Fault("delete", name); code != 0) return code;
  return Result(raw::Remove(dir, name), "delete", name);
}

int OpenAppend(int dir, const std::string& name, Appender& file) {
  file = Appender{};
  file.name = name;
  if (const int code = Fault("open", name); code != 0) return code;
  return Result(raw::OpenAppend(dir, name, file), "open", name);
}

int WriteAt(Appender& file, int64_t offset, std::string_view bytes) {
  if (const int code = Fault("write", file.name); code != 0) return code;
  return Result(raw::WriteAt(file, offset, bytes), "write", file.name);
}

int Append(Appender& file, std::string_view bytes) {
  if (const int code = Fault("write", file.name); code != 0) return code;
  return Result(raw::Append(file, bytes), "write", file.name);
}

int SyncData(Appender& file) {
  if (const int code = Fault("sync", file.name); code != 0) return code;
  return Result(raw::SyncData(file), "sync", file.name);
}

void Close(Appender& file) { raw::Close(file); }

int KeepAs(int source_fd, const std::string& source_path, int dir, const std::string& name, bool& linked) {
  linked = false;
  if (const int code = Fault("link", name); code != 0) return code;
  return Result(raw::KeepAs(source_fd, source_path, dir, name, linked), "link", name);
}

int TakeLooksOf(int dir, const std::string& name, int from) {
  if (const int code = Fault("set the permissions of", name); code != 0) return code;
  const int fd = OpenRegular(dir, name, O_RDONLY);
  if (fd < 0) return Result(errno, "set the permissions of", name);
  if (from >= 0)
    TakeOwnersOf(fd, from);
  else
    GiveBoardOwners(fd);
  close(fd);
  return 0;
}

int CopyAs(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name) {
  if (const int code = Fault("copy", from_name); code != 0) return code;
  return Result(raw::CopyAs(from_dir, from_name, to_dir, to_name), "copy", from_name);
}

int MoveOver(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name) {
  if (const int code = Fault("rename", from_name); code != 0) return code;
  return Result(raw::MoveOver(from_dir, from_name, to_dir, to_name), "rename", from_name);
}

int MoveNew(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name) {
  if (const int code = Fault("rename", from_name); code != 0) return code;
  return Result(raw::MoveNew(from_dir, from_name, to_dir, to_name), "rename", from_name);
}

}  // namespace private_dir
