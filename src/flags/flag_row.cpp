// The row of the flag list's table.
#include "flags/flag_row.h"

std::string FormatFlagRow(int64_t number, const FlagEntry& entry) {
  char row[FlagRowRoom(1)];
  auto as_stored = [](char* out, std::string_view text) {
    return static_cast<char*>(std::memcpy(out, text.data(), text.size())) + text.size();
  };
  return std::string(row, PutFlagRow(row, number, entry, as_stored));
}
