// Write leases: the kernel's way to be sure that no other process has a file
// open, and to hold back an open that comes meanwhile until we are done. The
// board's own DOS programs (under an emulator) take no part in our lock, but
// a lease sees their open files.
#pragma once
#include <string>

#include "platform/wait.h"

// Take a write lease on fd (the descriptor a step works through; host_path
// is its file), waiting, asleep, while any other descriptor of the file is
// open anywhere: 0; EINTR when hooks.ending ended the wait; ETIMEDOUT when
// hooks.limit_ms ran out first; or the errno that
// says no lease can be had here at all (a file system without leases, a file
// that is not ours without CAP_LEASE), when the step goes on without one.
int TakeWriteLease(int fd, const std::string& host_path, const WaitHooks& hooks);
// Whether a write lease can be had on the file at all, tried and given up
// at once: 0; EAGAIN when it is open elsewhere just now; or the errno that
// says no lease can be had here (the step then goes on without one).
int ProbeLease(const std::string& host_path);
// True when the kernel has begun to break the lease on fd (another open has
// waited for it the lease-break time): the holder should let it go soon.
bool LeaseBreaking(int fd);
// Give the lease up, so an open that waits for it goes on at once.
void DropLease(int fd);
// The processes /proc shows holding host_path open, other than this one:
// "dosbox, process 4242"; empty when none can be seen.
std::string FileHolders(const std::string& host_path);
