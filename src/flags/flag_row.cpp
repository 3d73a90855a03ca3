// The row of the flag list's table.
#include "flags/flag_row.h"

#include <charconv>

namespace {

void AsStored(std::string& out, std::string_view text) { out += text; }

}  // namespace

void AppendFlagRow(std::string& out, int64_t number, const FlagEntry& entry,
                   void (*field)(std::string& out, std::string_view text)) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  out += ") ";
  field(out, entry.Name.view());
  out.append(31 - entry.Name.view().size(), ' ');
  field(out, entry.DeleteFlag.view());
  out.append(10 - entry.DeleteFlag.view().size(), ' ');
  field(out, entry.FileToSend.view());
}

std::string FormatFlagRow(int64_t number, const FlagEntry& entry) {
  std::string row;
  AppendFlagRow(row, number, entry, AsStored);
  return row;
}
