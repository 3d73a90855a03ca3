// The board as every command but check needs it, as at the screen's start-up:
// the host check passed, a stopped clear or half-recorded change settled (what
// another program appended carried over); and the group files as the commands read them.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/host_setup.h"

// The refusal's words, without the "qmparcel: " in front.
std::string HostRefusalText(HostRefusal refusal);
// Those of a command run elsewhere than in the board's directory: both
// directories and the way on.
std::string ElsewhereWords();
// 0 when the board is ready; else the refusal is on standard error and the
// result is status 3.
int OpenBoard();
// Every line of group n, each cut to capacity: true; false, and the refusal
// written ("COMMAND refused: QMRLGRP.n not found"), when it is not there.
// Any other failure (a link in its place, no permission) is a file error,
// reported and ended as every other one, not taken for a missing group.
bool ReadGroupOrRefuse(char group, size_t capacity, std::string_view command, std::vector<std::string>& lines);
