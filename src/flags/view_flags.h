// One row of the flag list's table, as the view writes it.
#pragma once
#include <cstdint>
#include <string>

#include "flags/flag_list.h"

// "N) " + Name padded to 31 columns + DeleteFlag padded to 10 + FileToSend.
std::string FormatFlagRow(int64_t number, const FlagEntry& entry);
