// The lease's wait is told to the face as a wait for an open file, with the
// programs /proc shows holding it, and ended as the face says.
#include "core/file_lease.h"

#include <cerrno>
#include <string>

#include "platform/lease.h"
#include "platform/text.h"

namespace {

struct LeaseWait {
  Board* board;
  const dos::File* file;
};

void Notice(void* user, bool waiting, WaitEnd end) {
  auto* wait = static_cast<LeaseWait*>(user);
  const std::string holder = waiting ? FileHolders(wait->file->host_path) : std::string();
  wait->board->callbacks->wait(wait->board->user,
                               WaitNotice{WaitKind::FileOpen, waiting, end == WaitEnd::Done, wait->file->name, holder});
}
void Look(void* user) {
  Board& board = *static_cast<LeaseWait*>(user)->board;
  if (board.callbacks->look) board.callbacks->look(board.user);
}
bool Ending(void* user) {
  Board& board = *static_cast<LeaseWait*>(user)->board;
  return board.callbacks->ending(board.user);
}

// "QMRL.LST is open in dosbox, process 4242": the holder's name is another
// user's choice, so its bytes are shown escaped.
std::string BusyWords(const dos::File& file) {
  const std::string holders = FileHolders(file.host_path);
  return PrintableAscii(file.name) + " is open in " +
         (holders.empty() ? std::string("another program") : PrintableAscii(holders));
}

}  // namespace

Outcome FileLease::Take(Board& board, dos::File& file) {
  Release();
  LeaseWait wait{&board, &file};
  WaitHooks hooks{&wait, Notice, board.keyboard_fd, Look, Ending};
  hooks.limit_ms = board.wait_limit_ms;
  const int err = TakeWriteLease(file.fd, file.host_path, hooks);
  if (err == EINTR) return Interrupted();
  if (err == ETIMEDOUT) return BusyWith(BusyWords(file));
  if (err == 0) fd_ = file.fd;
  return Outcome{};
}

bool FileLease::breaking() const { return fd_ >= 0 && LeaseBreaking(fd_); }

void FileLease::Release() {
  if (fd_ >= 0) DropLease(fd_);
  fd_ = -1;
}

bool LeaseStillNamed(const FileLease& lease, const dos::File& file, std::string_view name) {
  return !lease.held() || dos::NameLeadsTo(file, name);
}
