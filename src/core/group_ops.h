// The file work of the group commands with the answers passed in, shared by
// the menu procedures and the command line: creating a group and writing its
// names, purging it. Every change is made under the board lock; a purge also
// waits until no other program has the group file open.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "platform/dos_file.h"

enum class GroupStart { Created, Exists };

// A group that N is writing: the file it created, known again by its
// device and inode, so that names go only into that very file.
struct NewGroup {
  char group = '1';
  dos::FileId id;
};
// Whether group file n is there: it opens (and is closed again), or it is
// simply not there. Any other failure ends in the face's report rather
// than be taken for a missing group, since creating over it would empty it.
bool GroupThere(Board& board, char group);
// Create group file n afresh and close it again; Exists (nothing changed)
// when it is there already.
GroupStart StartGroup(Board& board, char group, NewGroup& created);

enum class NameWrite { Written, GroupChanged };
// Write one name (its first 40 characters) as a line with CR LF at the end
// of the group, on disk at once; GroupChanged, and nothing written, when
// the name QMRLGRPn no longer leads to the file StartGroup created (another
// copy purged or replaced it). A write that fails part-way cuts the file
// back to its last whole line before the fatal report.
NameWrite AddGroupName(Board& board, const NewGroup& created, std::string_view name);

// Create group file n with all these names (each at most 40 characters)
// under one taking of the lock, so no other copy ever sees it half made, and
// put it on disk once: Exists, and nothing changed, when it is there.
GroupStart CreateGroupWithNames(Board& board, char group, const std::vector<std::string>& names);

// Delete group file n: 0, or the DOS error number of the failed delete.
int PurgeGroupFile(Board& board, char group);
