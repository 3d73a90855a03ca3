// The board as every command but check needs it: the host check passed and
// a clear that stopped half way settled, as at the screen's start-up.
#pragma once
#include <string>
#include <string_view>

#include "groups/group_file.h"
#include "host/host_setup.h"

// The refusal's words, without the "qmparcel: " in front.
std::string HostRefusalText(HostRefusal refusal);
// Whether the board's user index holds the name G would flag for this group
// line: its first 30 characters, folded to upper case.
bool MemberOnBoard(std::string_view group_line);
// Open group file n to read it: 0, or 2 when it is not there. Any other
// failure (a link in its place, no permission) is a file error, reported
// and ended as every other one, not taken for a missing group.
int OpenGroupOrFail(TextReader& reader, char group);
// 0 when the board is ready; else the refusal is on standard error and the
// result is status 3.
int OpenBoard();
