// The lease's wait is told to the face as a wait for an open file, with the
// programs /proc shows holding it, and ended as the face says.
#include "core/file_lease.h"

#include <cerrno>
#include <string>

#include "core/board_lock.h"
#include "platform/lease.h"
#include "platform/process.h"

namespace {

struct LeaseWait {
  Board* board;
  const dos::File* file;
};

void Notice(void* user, bool waiting) {
  auto* wait = static_cast<LeaseWait*>(user);
  const std::string holder = waiting ? FileHolders(wait->file->host_path) : std::string();
  wait->board->callbacks->wait(wait->board->user, WaitNotice{WaitKind::FileOpen, waiting, wait->file->name, holder});
}
void Look(void* user) {
  Board& board = *static_cast<LeaseWait*>(user)->board;
  if (board.callbacks->look) board.callbacks->look(board.user);
}
bool Ending(void* user) {
  Board& board = *static_cast<LeaseWait*>(user)->board;
  return board.callbacks->ending(board.user);
}

}  // namespace

void FileLease::Take(Board& board, dos::File& file) {
  Release();
  LeaseWait wait{&board, &file};
  const int err = TakeWriteLease(file.fd, file.host_path, WaitHooks{&wait, Notice, board.keyboard_fd, Look, Ending});
  if (err == EINTR) {
    board.callbacks->interrupted(board.user);
    ExitProgram(255);
  }
  if (err == 0) fd_ = file.fd;
}

void FileLease::Release() {
  if (fd_ >= 0) DropLease(fd_);
  fd_ = -1;
}

bool LeaseStillNamed(const FileLease& lease, const dos::File& file, std::string_view name) {
  return !lease.held() || dos::NameLeadsTo(file, name);
}

int DeleteLeased(Board& board, std::string_view name, const std::function<void(const dos::File*)>& before) {
  dos::File file;
  FileLease lease;
  const int opened = OpenLeased(board, file, name, dos::Access::ReadOnly, 1, lease);
  const bool unreadable = opened == dos::kAccessDenied && dos::LastFailure().err == EACCES;
  if (opened != dos::kOk && !unreadable) return opened;
  if (before) before(opened == dos::kOk ? &file : nullptr);
  const int code = dos::DeleteOwn(name);
  lease.Release();
  // The descriptor was held for the lease alone and nothing went through
  // it: a close that fails loses nothing (Linux frees the descriptor
  // anyway), so it does not end the program after the delete is done.
  if (opened == dos::kOk) dos::Close(file);
  return code;
}

int OpenLeased(Board& board, dos::File& file, std::string_view name, dos::Access access, int32_t record_size,
               FileLease& lease) {
  for (;;) {
    const int code = dos::OpenOwn(file, name, access, record_size);
    if (code != dos::kOk) return code;
    lease.Take(board, file);
    if (LeaseStillNamed(lease, file, name)) return dos::kOk;
    lease.Release();
    Must(board, dos::Close(file), Site{Subsystem::Host, 0x31});
  }
}

int OpenBesideLeases(Board& board, dos::File& file, std::string_view name, dos::Access access, int32_t record_size) {
  const int code = dos::OpenOwn(file, name, access, record_size);
  if (code != dos::kSharingViolation && code != dos::kFileNotFound) return code;
  BoardLock lock(board, BoardLock::Unlockable::Try);
  return dos::OpenOwn(file, name, access, record_size);
}
