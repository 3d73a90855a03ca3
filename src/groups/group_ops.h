// The file work of the group commands with the answers passed in, shared by
// the menu procedures and the command line. Every change to a group file is
// made under the board lock (platform/board_lock.h).
#pragma once
#include <string_view>

#include "platform/dos_file.h"

enum class GroupStart { Created, Exists };
// Create group file n afresh for writing names into it; Exists (and nothing
// changed, file left closed) when it is there already.
GroupStart StartGroup(dos::File& file, char group);
// Write one name (its first 40 characters) as a line with CR LF, on disk at
// once; a write that fails part-way cuts the file back to its last whole line
// before the fatal report.
void AddGroupName(dos::File& file, std::string_view name);
// Close a group file that StartGroup created.
void FinishGroup(dos::File& file);
// Delete group file n: 0, or the DOS error number of the failed delete.
int PurgeGroupFile(char group);
