// Shared pieces of the DOS file layer's own sources: the failure record,
// errno to DOS number, the test seam, directory syncing, the search for a
// name's other spellings, reads that read all they can, and the opens of the
// program's own directory. Not for callers outside src/platform/.
#pragma once
#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

namespace dos::internal {

// DOS error number for a Linux errno value.
int CodeFromErrno(int err);
// Record a failure for the operator's sentence and return its code.
int Fail(int code, std::string_view operation, std::string_view name, int err = 0, std::string_view detail = {});
// Fail with the DOS number for err.
int FailErrno(int err, std::string_view operation, std::string_view name);
// Name the new name of a failed rename in the failure just recorded.
void SetFailureTarget(std::string_view target);
// Why a file that is not a regular one cannot be one of the program's own.
const char* NotRegularWords(unsigned mode);
// Count one public operation; the injected code when it is the chosen one, else 0.
int TakeInjectedFault(std::string_view operation, std::string_view name);
// The directory that holds host_path ("." for a bare name).
std::string ParentDir(const std::string& host_path);
// Put the directory entries of host_path's directory on disk; errno or 0.
int SyncParentDir(const std::string& host_path);
// Resolve as dos::ResolveName does; on 5 (a directory on the way that this
// user may not enter) blocked names that directory. seen, when given, gets
// the lstat of the host path when the lookup took one that found it (an
// open then need not look again).
int Resolve(std::string_view name, std::string& host_path, std::string& blocked,
            std::optional<struct stat>* seen = nullptr);
// The operator's words for such a directory.
std::string BlockedWords(const std::string& blocked);
// The first entry of dir in byte order whose name differs from component
// only in letter case (component is known to be missing as spelled); none
// when there is none. dir_status is dir's stat when the caller took one.
std::optional<std::string> FindOtherSpelling(const std::string& dir, std::string_view component,
                                             const struct stat* dir_status = nullptr);
// This process made an entry at host_path (a create, a rename onto it), or
// took one away (a delete, a rename from it): a listing of its directory
// kept for the present step is told.
void NoteEntryMade(const std::string& host_path);
void NoteEntryGone(const std::string& host_path);
// True when the mode carries no write permission bit: the DOS read-only attribute.
bool IsReadOnlyMode(unsigned mode);
// Read until size bytes came or the file ended, a signal's interruption
// read through: errno or 0, got what came (dos_file.cpp).
int ReadFully(int fd, char* buffer, size_t size, size_t& got);
// The same from offset on, with pread: the position does not move.
int ReadFullyAt(int fd, off_t offset, char* buffer, size_t size, size_t& got);

}  // namespace dos::internal

// The opens of the program's own directories and files (private_dir.cpp) at
// errno level, for the board lock's file too: never through a link, what is
// made given the board's owners and the shared bits (platform/owners.h).
namespace private_dir::internal {

// Open directory name inside dir into fd, made when create is true and
// nothing has that name, as private_dir::OpenDir does; errno or 0.
int OpenDir(int dir, const std::string& name, bool create, int& fd, bool& made);
// Open a regular file of dir with flags (O_CREAT makes it with mode less the
// umask); the descriptor, or -1 with errno set: ELOOP for a link, EISDIR for
// a directory, EINVAL for anything else that is not a regular file (looked
// at first, so a device is never opened).
int OpenRegular(int dir, const std::string& name, int flags, mode_t mode = 0664);

}  // namespace private_dir::internal
