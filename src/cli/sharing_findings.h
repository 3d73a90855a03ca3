// check's findings on what the board shares: its files with the board's own
// programs, which run as the board directory's owner; its files with a DOS
// program that holds one open (the leases); and its lock with the other
// machines that reach the board over a network or FUSE file system.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/board_findings.h"
#include "platform/mounts.h"

// Every file of the program's own (the list, its backup, the group files)
// that the board directory's owner could not open for reading and writing,
// one finding each with the command that mends it; and, in one finding, the
// lock file and the history's files and directories it could not use.
void CheckBoardUserAccess(Findings& findings);
// A file that a change would lease and the errno of the lease's probe.
using Unleased = std::vector<std::pair<std::string, int>>;
// The files that cannot be leased here, one finding for each reason (this
// user is not their owner; the file system has no leases) with its fix.
void TellUnleased(const Unleased& files, Findings& findings);
// What the board lock reaches on the mount that holds board (a whole path),
// as the mount table (the text of /proc/self/mountinfo or /proc/mounts)
// tells: the words of a finding, or none where it reaches every copy.
std::optional<std::string> LockReachWords(const std::string& table, const std::string& board);
// That finding for the current directory, from the mount table at
// table_path (the process's own when null).
void CheckLockReach(Findings& findings, const char* table_path = nullptr);
