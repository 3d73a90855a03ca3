// How the DOS file layer reports: Linux errno values turned into DOS error
// numbers, the record of the last failure for the operator's sentence, and
// the seam through which tests make a chosen operation fail.
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_file.h"
#include "platform/dos_internal.h"

namespace dos {
namespace {

Failure last_failure;
int fault_countdown = 0;  // operations left until the injected one; 0 = off
int fault_code = 0;

}  // namespace

namespace internal {

// DOS error number for a Linux errno value.
int CodeFromErrno(int err) {
  switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST: return kAccessDenied;
    case ELOOP: return kAccessDenied;  // a link where none is followed, or a loop of links
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kShortWrite;  // a file-size limit is a full disk
    case EROFS: return kWriteProtected;
    case EWOULDBLOCK: return kSharingViolation;  // a lease: the non-blocking open would wait for its holder
    default: return kGeneralFailure;
  }
}

// Record a failure for the operator's sentence and return its code.
int Fail(int code, std::string_view operation, std::string_view name, int err, std::string_view detail) {
  last_failure = Failure{code, std::string(operation), std::string(name), {}, err, std::string(detail)};
  return code;
}

// Fail with the DOS number for err.
int FailErrno(int err, std::string_view operation, std::string_view name) {
  return Fail(CodeFromErrno(err), operation, name, err);
}

void SetFailureTarget(std::string_view target) { last_failure.target = target; }

// The kind of file, in words, for the operator's sentence.
const char* NotRegularWords(unsigned mode) {
  if (S_ISLNK(mode)) return "it is a symbolic link, not a regular file";
  if (S_ISDIR(mode)) return "it is a directory, not a regular file";
  if (S_ISFIFO(mode)) return "it is a named pipe, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is a device, not a regular file";
}

// Count one public operation; the injected code when it is the chosen one.
int TakeInjectedFault(std::string_view operation, std::string_view name) {
  if (fault_countdown == 0 || --fault_countdown > 0) return kOk;
  return Fail(fault_code, operation, name);
}

// A DOS read-only file is one nobody may write, whoever asks.
bool IsReadOnlyMode(unsigned mode) { return (mode & 0222) == 0; }

}  // namespace internal

int ErrnoCode(int err) { return internal::CodeFromErrno(err); }

// What the last failed operation was.
const Failure& LastFailure() { return last_failure; }

// Make the n-th operation from now fail with code; n = 0 switches it off.
void InjectFault(int n, int code) {
  fault_countdown = n > 0 ? n : 0;
  fault_code = code;
}

}  // namespace dos
