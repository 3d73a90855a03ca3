// The file work of the group commands with the answers passed in, shared by
// the menu procedures and the command line: creating a group and writing its
// names, purging it. Every change goes through one BoardChange; every call
// returns its Outcome for the face to judge.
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
// simply not there. Any other failure is a failure, rather than be taken for
// a missing group, since creating over it would empty it.
Outcome GroupThere(Board& board, char group, bool& there);
// Create group file n afresh and close it again; Exists (nothing changed)
// when it is there already.
Outcome StartGroup(Board& board, char group, NewGroup& created, GroupStart& start);

enum class NameWrite { Written, GroupChanged };
// Write one name (its first 40 characters) as a line with CR LF at the end
// of the group, on disk at once; GroupChanged, and nothing written, when
// the name QMRLGRPn no longer leads to the file StartGroup created (another
// copy purged or replaced it). A write that fails part-way cuts the file
// back to its last whole line before the failure is handed back.
Outcome AddGroupName(Board& board, const NewGroup& created, std::string_view name, NameWrite& result);

// Create group file n with all these names (each at most 40 characters)
// under one taking of the lock, so no other copy ever sees it half made, and
// put it on disk once: Exists, and nothing changed, when it is there.
Outcome CreateGroupWithNames(Board& board, char group, const std::vector<std::string>& names, GroupStart& start);

// Delete group file n; code is 0, or the DOS error number of the failed delete.
Outcome PurgeGroupFile(Board& board, char group, int& code);
