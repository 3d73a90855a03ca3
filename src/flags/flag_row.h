// One row of the flag list's table, as the view shows it and the command
// line's text listing prints it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "flags/flag_list.h"

// "N) " + Name padded to 31 columns + DeleteFlag padded to 10 + FileToSend.
std::string FormatFlagRow(int64_t number, const FlagEntry& entry);
// The same row appended to out, each text field through field (which may
// show its bytes another way); the padding counts the stored characters.
void AppendFlagRow(std::string& out, int64_t number, const FlagEntry& entry,
                   void (*field)(std::string& out, std::string_view text));
