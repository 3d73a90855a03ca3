// The exclusive lock that every qmparcel process on one board takes for each
// step that changes the board's files: a write lock taken with fcntl(2) on
// the board's lock file, .qmparcel/lock, which the kernel drops however the
// holder ends, and which network file systems that carry record locks
// (NFS through its lock manager, SMB) carry between machines. The file's
// existence means nothing; it is never removed.
#pragma once
#include "platform/wait.h"

inline constexpr const char kLockDirName[] = ".qmparcel";
inline constexpr const char kLockFileName[] = ".qmparcel/lock";

// The board directory (the current one) opened for its syncs: the
// descriptor, or -1 (a directory this user may not read).
int OpenBoardDirectory();
// Open the lock file for reading and writing, never through a link, in the
// board directory (board_dir, or the current directory for -1). With make,
// .qmparcel and the file are made where they are missing, with the board's
// owners; without, a missing one is ENOENT. The descriptor, or -1 with errno
// set and part naming what failed (kLockDirName or kLockFileName).
int OpenLockFile(int board_dir, bool make, const char*& part);
// True while the name still leads to the file open as fd (nobody removed or
// replaced it meanwhile): a lock on a file of no name keeps nobody out.
bool LockFileStillNamed(int board_dir, int fd);
// True when the board directory (open as board_dir, or the current one for
// -1) is on a file system mounted read-only: nothing can change there, so
// nothing needs the lock.
bool ReadOnlyBoard(int board_dir);
// Take the write lock on the lock file open as fd, waiting (asleep, see
// wait.h) while another process holds it: 0; EINTR when hooks.ending ended
// the wait; ETIMEDOUT when hooks.limit_ms ran out first; or the errno of a
// file system that takes no such lock at all.
int LockFile(int fd, const WaitHooks& hooks);
// Close the lock file (which lets the lock go) or the board directory's
// descriptor; -1 is nothing.
void CloseLockDescriptor(int fd);
// Whether the lock can be had on this board, tried without waiting and
// without making anything (a lock file not there yet is judged by whether
// it could be made): 0 (also when another process holds it now), or the
// errno that stands in the way, with part naming what it concerns.
int ProbeLockFile(const char*& part);
