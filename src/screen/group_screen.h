// The screen's steps that the group commands and G share.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "core/board.h"

// Read every line of group file n (each cut to capacity) and close it
// again; when it does not open, say "QMRLGRP.n Not Found!" and return false.
bool ReadGroupOrSayNotFound(Board& board, char group, size_t capacity, std::vector<std::string>& names);
