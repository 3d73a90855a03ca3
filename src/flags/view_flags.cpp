// Key V: every entry of the flag list as a numbered table, ten to a screen.
#include "flags/view_flags.h"

#include "flags/flag_commands.h"
#include "shell/console.h"

std::string FormatFlagRow(int64_t number, const FlagEntry& entry) {
  std::string row = std::to_string(number) + ") ";
  row += entry.Name.view();
  row.append(31 - entry.Name.view().size(), ' ');
  row += entry.DeleteFlag.view();
  row.append(10 - entry.DeleteFlag.view().size(), ' ');
  row += entry.FileToSend.view();
  return row;
}

namespace {

// The count line and, when there are entries, the yellow heading and its rule.
void WriteHeading(int64_t count) {
  ClearWindow();
  Write("Entries: ");
  WriteNumber(count);
  WriteLine();
  if (count <= 0) return;
  SetForeground(14);
  WriteLine("              NAME            DELETE-FLAG           FILE TO SEND");
  Write(std::string(78, '\xCD'));
  WriteLine();
  SetForeground(15);
}

}  // namespace

void ViewFlags() {
  OpenFlagList();
  SetForeground(15);
  int64_t count = FlagCount();
  WriteHeading(count);
  for (int64_t number = 1; number <= count; ++number) {
    ReadFlag();
    if (number % 10 == 0) {
      PressAnyKey();
      ClearWindow();
    }
    WriteLine(FormatFlagRow(number, FlagRec));
  }
  CloseFlagList();
  SetForeground(11);
  PressAnyKey();
}
