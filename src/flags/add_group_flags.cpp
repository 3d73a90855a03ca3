// Key G: flag one file for every line of a group file, each entry written
// straight into the list as it is made.
#include <string>

#include "flags/file_check.h"
#include "flags/flag_commands.h"
#include "flags/flag_list.h"
#include "flags/flag_ops.h"
#include "groups/group_commands.h"
#include "groups/group_file.h"
#include "shell/console.h"

namespace {

// Ask for the file and the delete answer, then flag the group; the group file is open.
void FlagGroupFile(TextReader& group) {
  WriteLine("Enter FULL path of File To Send,");
  Write("or <ENTER> to Return to Menu: ");
  std::string file_name = FoldUpper(ReadLine(40));
  if (file_name.empty() || AbandonMissingFile(file_name)) return;
  Write("Delete File After Sending? [y/N] ");
  uint8_t answer = GetKey();
  WriteLine();
  AppendGroupFlags(group, file_name, answer);
}

}  // namespace

void AddGroupFlags() {
  OpenFlagList();
  SeekFlag(FlagCount());
  ClearWindow();
  char group = AskGroupNumber("What Group Number Do You Wish to Send a File?\r\nEnter [1..5] ");
  TextReader reader;
  if (OpenGroupOrSayNotFound(reader, group)) {
    FlagGroupFile(reader);
    CloseTextFile(reader);
  }
  CloseFlagList();
  PressAnyKey();
}
