// The board lock from outside the program, as another copy holds it: a
// write lock on the board's lock file, of the open file description, so it
// stands against every other open of the file, in this process too.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

namespace lockfile {

inline std::filesystem::path LockPath(const std::filesystem::path& board) { return board / ".qmparcel" / "lock"; }

// Hold the lock of the board (its lock file made where it is missing),
// waiting for it when wait says so: the descriptor that holds it (closing
// it lets go), or -1.
inline int Hold(const std::filesystem::path& board, bool wait = true) {
  std::error_code ignored;
  std::filesystem::create_directories(board / ".qmparcel", ignored);
  const int fd = open(LockPath(board).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fd >= 0 && fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// True when no process holds the board's lock (none has ever been made, or
// it can be had at once).
inline bool IsFree(const std::filesystem::path& board) {
  if (!std::filesystem::exists(LockPath(board))) return true;
  const int fd = Hold(board, false);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

}  // namespace lockfile
