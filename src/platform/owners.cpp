// fchown with -1 leaves what is not to change: a plain user may give a file
// only to a group of their own, and only root may give it to another user.
#include "platform/owners.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The owner (as root) and the group of st, given to fd.
bool GiveOwners(int fd, const struct stat& st) {
  const uid_t owner = geteuid() == 0 ? st.st_uid : static_cast<uid_t>(-1);
  struct stat now;
  if (fstat(fd, &now) == 0 && now.st_gid == st.st_gid && (owner == static_cast<uid_t>(-1) || now.st_uid == owner))
    return true;
  return fchown(fd, owner, st.st_gid) == 0;
}

// True when this process is in group gid (its own group or another).
bool InGroup(gid_t gid) {
  if (getegid() == gid) return true;
  gid_t groups[256];
  const int count = getgroups(256, groups);
  for (int i = 0; i < count; ++i)
    if (groups[i] == gid) return true;
  return false;
}

}  // namespace

int TakeOwnersOf(int fd, int from) {
  struct stat st;
  if (fstat(from, &st) != 0) return errno;
  GiveOwners(fd, st);
  return fchmod(fd, st.st_mode & 07777) == 0 ? 0 : errno;  // after the owners: a change of owner drops set-id bits
}

bool GiveBoardOwners(int fd) {
  struct stat board;
  if (stat(".", &board) != 0) return true;
  return GiveOwners(fd, board);
}

bool GiveSharedLooks(int fd) {
  struct stat board, mine;
  if (stat(".", &board) != 0 || fstat(fd, &mine) != 0) return true;
  const bool given = GiveOwners(fd, board);
  const bool dir = S_ISDIR(mine.st_mode);
  mode_t mode = (mine.st_mode & 07777) | S_IRUSR | S_IWUSR | (dir ? S_IXUSR : 0);
  if ((board.st_mode & S_IWGRP) != 0) mode |= S_IRGRP | S_IWGRP | (dir ? S_IXGRP : 0);
  // A user outside a directory's group loses its set-group-id bit to any
  // chmod, and with it the group that what is made inside takes: that is
  // kept rather than the group's bits given.
  const bool keeps_setgid = (mine.st_mode & S_ISGID) == 0 || geteuid() == 0 || InGroup(mine.st_gid);
  if (mode != (mine.st_mode & 07777) && keeps_setgid) fchmod(fd, mode);
  return given;
}
