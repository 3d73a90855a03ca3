// Who the board's files belong to, whoever runs the program: a file that
// takes another's place gets that file's permissions and group (and its
// owner, when the program runs as root), and a file the program makes gets
// the board directory's group (and its owner, as root), so the board's own
// programs, running as the board's user, can always open what was written.
#pragma once

// Give the file open as fd the permission bits and group of the file open as
// from (and its owner, as root): 0, or the errno of the look at from or of
// the setting of the bits. A group that cannot be given (this user is no
// member of it) is left as it is, and the bits are set all the same.
int TakeOwnersOf(int fd, int from);
// Give the file or directory open as fd the current directory's group (and
// its owner, as root). False when the group could not be given.
bool GiveBoardOwners(int fd);
// The same for a file or directory of the program's own that every sysop of
// the board must be able to use (the lock, the history): besides the board's
// owners, the owner's read and write bits (and search, for a directory)
// whatever the umask, and the group's as well where the board directory
// lets its group write, so that one sysop's umask never locks out another.
bool GiveSharedLooks(int fd);
