// Operations on directory entries by name: delete, rename that never
// replaces, the size of a regular file, and syncing a directory so that a
// renamed or new entry survives a crash.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_file.h"
#include "platform/dos_internal.h"

namespace dos {
using internal::Fail;
using internal::FailErrno;
using internal::TakeInjectedFault;

namespace {

constexpr unsigned kRenameNoReplace = 1;  // RENAME_NOREPLACE of renameat2

// Move from to to unless to exists; errno or 0. File systems without
// RENAME_NOREPLACE get link and unlink, which refuse an existing target too.
int MoveNoReplace(const std::string& from, const std::string& to) {
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kRenameNoReplace) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  if (unlink(from.c_str()) != 0) {
    int err = errno;
    unlink(to.c_str());
    return err;
  }
  return 0;
}

}  // namespace

namespace internal {

// The directory that holds host_path.
std::string ParentDir(const std::string& host_path) {
  size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host_path.substr(0, slash);
}

// The current directory's descriptor that the board lock holds, if any.
int board_dir_fd = -1;

// fsync host_path's directory; a file system that cannot sync directories
// (EINVAL) is taken as it is. The current directory is synced through the
// descriptor the board lock holds, so a change that is made never fails for
// want of one more descriptor; a directory this user may not open for
// reading (mode 0733) cannot be synced at all, and the change stands.
int SyncParentDir(const std::string& host_path) {
  const std::string dir = ParentDir(host_path);
  if (dir == "." && board_dir_fd >= 0) return fsync(board_dir_fd) == 0 || errno == EINVAL ? 0 : errno;
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? 0 : errno;
  int err = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return err;
}

}  // namespace internal

void SetBoardDirectory(int fd) { internal::board_dir_fd = fd; }

namespace {

// Delete by name; a directory, a read-only file and, for own files, anything
// but a regular file are refused with 5.
int DeleteEntry(std::string_view name, bool own) {
  if (int code = TakeInjectedFault("delete", name); code != kOk) return code;
  std::string path;
  if (int code = ResolveName(name, path); code != kOk) return Fail(code, "delete", name);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return FailErrno(errno, "delete", name);
  if (S_ISDIR(st.st_mode) || (own && !S_ISREG(st.st_mode)))
    return Fail(kAccessDenied, "delete", name, 0, internal::NotRegularWords(st.st_mode));
  if (internal::IsReadOnlyMode(st.st_mode)) return Fail(kAccessDenied, "delete", name, 0, "the file is read-only");
  if (unlink(path.c_str()) != 0) return FailErrno(errno, "delete", name);
  internal::NoteEntryGone(path);
  if (int err = internal::SyncParentDir(path); err != 0) return FailErrno(err, "delete", name);
  return kOk;
}

}  // namespace

// Delete a file; a read-only file or a directory is refused with 5.
int Delete(std::string_view name) { return DeleteEntry(name, false); }

// Delete one of the program's own files: a regular file only.
int DeleteOwn(std::string_view name) { return DeleteEntry(name, true); }

// A regular file of that name, not reached through a link.
bool OwnFileExists(std::string_view name) {
  std::string path;
  struct stat st;
  return ResolveName(name, path) == kOk && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The same device and inode as the open file.
bool NameLeadsTo(const File& f, std::string_view name) {
  const FileId id = IdOf(f);
  return id.inode != 0 && IdOfName(name) == id;
}

FileId IdOf(const File& f) {
  struct stat st;
  if (f.fd < 0 || fstat(f.fd, &st) != 0) return {};
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

FileId IdOfName(std::string_view name) {
  std::string path;
  struct stat st;
  if (ResolveName(name, path) != kOk || lstat(path.c_str(), &st) != 0) return {};
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool OwnFileExistsAsSpelled(std::string_view name) {
  struct stat st;
  return lstat(std::string(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Any directory entry of that name.
bool NameTaken(std::string_view name) {
  std::string path;
  struct stat st;
  return ResolveName(name, path) == kOk && lstat(path.c_str(), &st) == 0;
}

namespace {

// The first steps of an operation on two names (rename, link): its injected
// fault, then both names resolved to paths; a failure is told of the first name.
int ResolvePair(const char* what, std::string_view from, std::string_view to, std::string& source,
                std::string& target) {
  if (int code = TakeInjectedFault(what, from); code != kOk) return code;
  if (int code = ResolveName(from, source); code != kOk) return Fail(code, what, from);
  if (int code = ResolveName(to, target); code != kOk) return Fail(code, what, from);
  return kOk;
}

}  // namespace

// Rename; 5 when the target exists in any letter case (the target name
// resolves to the existing spelling, so the no-replace move refuses it).
// A read-only source may be renamed, as on DOS.
int Rename(std::string_view from, std::string_view to) {
  auto failed = [&](int code) {
    internal::SetFailureTarget(to);
    return code;
  };
  std::string source, target;
  if (int code = ResolvePair("rename", from, to, source, target); code != kOk) return failed(code);
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) return failed(FailErrno(errno, "rename", from));
  if (int err = MoveNoReplace(source, target); err != 0) return failed(FailErrno(err, "rename", from));
  internal::NoteEntryGone(source);
  internal::NoteEntryMade(target);
  int err = internal::SyncParentDir(target);
  if (err == 0 && internal::ParentDir(source) != internal::ParentDir(target)) err = internal::SyncParentDir(source);
  return err != 0 ? failed(FailErrno(err, "rename", from)) : kOk;
}

// Put from in to's place in one step, an existing to replaced (it must be a
// regular file, as an own file is): the name to is never missing meanwhile.
int PutInPlace(std::string_view from, std::string_view to) {
  auto failed = [&](int code) {
    internal::SetFailureTarget(to);
    return code;
  };
  std::string source, target;
  if (int code = ResolvePair("rename", from, to, source, target); code != kOk) return failed(code);
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return failed(Fail(kAccessDenied, "rename", from, 0, internal::NotRegularWords(st.st_mode)));
  if (rename(source.c_str(), target.c_str()) != 0) return failed(FailErrno(errno, "rename", from));
  internal::NoteEntryGone(source);
  internal::NoteEntryMade(target);
  const int err = internal::SyncParentDir(target);
  return err != 0 ? failed(FailErrno(err, "rename", from)) : kOk;
}

// A second name for an own file; 5 when the new name is taken.
int LinkOwn(std::string_view existing, std::string_view new_name) {
  auto failed = [&](int code) {
    internal::SetFailureTarget(new_name);
    return code;
  };
  std::string source, target;
  if (int code = ResolvePair("link", existing, new_name, source, target); code != kOk) return failed(code);
  if (link(source.c_str(), target.c_str()) != 0) return failed(FailErrno(errno, "link", existing));
  internal::NoteEntryMade(target);
  const int err = internal::SyncParentDir(target);
  return err != 0 ? failed(FailErrno(err, "link", existing)) : kOk;
}

// Size of a regular file; anything else of that name is not found.
int FindFileSize(std::string_view name, int64_t& size) {
  if (int code = TakeInjectedFault("find", name); code != kOk) return code;
  std::string path;
  if (int code = ResolveName(name, path); code != kOk) return Fail(code, "find", name);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return FailErrno(errno, "find", name);
  if (!S_ISREG(st.st_mode)) return Fail(kFileNotFound, "find", name);
  size = static_cast<int64_t>(st.st_size);
  return kOk;
}

}  // namespace dos
