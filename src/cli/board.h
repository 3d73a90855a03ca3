// The board as every command but check needs it: the host check passed and
// a clear that stopped half way settled, as at the screen's start-up.
#pragma once
#include <string>
#include <string_view>

#include "host/host_setup.h"

// The refusal's words, without the "qmparcel: " in front.
std::string HostRefusalText(HostRefusal refusal);
// Whether the board's user index holds the name G would flag for this group
// line: its first 30 characters, folded to upper case.
bool MemberOnBoard(std::string_view group_line);
// 0 when the board is ready; else the refusal is on standard error and the
// result is status 3.
int OpenBoard();
