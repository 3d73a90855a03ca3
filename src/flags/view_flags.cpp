// Key V: every entry of the flag list as a numbered table, ten to a screen.
#include "flags/view_flags.h"

#include <algorithm>

#include "flags/flag_commands.h"
#include "flags/flag_ops.h"
#include "platform/board_lock.h"
#include "shell/console.h"
#include "shell/fatal.h"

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

// Open the list only to read it, so a read-only list or disk is shown too.
// A list that is not there is made empty, as the view always did; when none
// can be made (a read-only disk or directory) the view shows an empty list
// and the operator is told why once the program ends. False: nothing is open.
bool OpenListToView() {
  int code = OpenFlagListToRead();
  if (code == dos::kOk) return true;
  if (code != dos::kFileNotFound) FatalIo(code, Site{Subsystem::Flags, 0x60});
  BoardLock lock;
  code = OpenFlagListToRead();  // another copy may have made it meanwhile
  if (code == dos::kOk) return true;
  if (code != dos::kFileNotFound) FatalIo(code, Site{Subsystem::Flags, 0x61});
  code = dos::CreateOwn(FlagList, "QMRL.LST", sizeof(FlagEntry));
  NoteUntoldFailure(code);
  return code == dos::kOk;
}

// The page pause before every tenth entry. What was read ahead is dropped
// first, and the list counted again after it: during the pause the list may
// have been cut, and only entries it still holds are shown.
int64_t PausePage(int64_t count) {
  DropFlagReadAhead();
  PressAnyKey();
  ClearWindow();
  return std::min(count, FlagCount());
}

}  // namespace

void ViewFlags() {
  const bool open = OpenListToView();
  SetForeground(15);
  int64_t count = open ? FlagCount() : 0;
  WriteHeading(count);
  for (int64_t number = 1; number <= count; ++number) {
    if (number % 10 == 0 && (count = PausePage(count)) < number) break;
    ReadFlag();
    WriteLine(FormatFlagRow(number, FlagRec));
  }
  if (open) CloseFlagList();
  SetForeground(11);
  PressAnyKey();
}
