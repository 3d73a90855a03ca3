// The row of the flag list's table.
#include "core/flag_row.h"

std::string FormatFlagRow(int64_t number, const FlagEntry& entry) {
  char row[FlagRowRoom(1)];
  return std::string(row, PutFlagRow(row, number, entry, PutStored));
}
