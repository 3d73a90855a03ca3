// The exclusive advisory lock on a directory that every qmparcel process on
// one board takes for each step that changes the board's files: flock(2),
// which the kernel drops however the holder ends.
#pragma once
#include "platform/wait.h"

// Open the current directory for locking: the descriptor, or -1 with errno set.
int OpenCurrentDirectory();
// Take the lock on the directory descriptor fd, waiting (asleep, see
// wait.h) while another process holds it: 0; EINTR when hooks.ending ended
// the wait; ETIMEDOUT when hooks.limit_ms ran out first; or the errno of a
// file system that cannot lock at all.
int LockDirectory(int fd, const WaitHooks& hooks);
// Whether the current directory can be locked at all, tried without
// waiting and let go at once: 0 (also when another process holds it now),
// or the errno of the open or of the lock.
int ProbeDirectoryLock();
