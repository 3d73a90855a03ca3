// Key G: flag one file for every line of a group file, each entry written
// straight into the list as it is made.
#include <string>
#include <vector>

#include "screen/file_check.h"
#include "screen/flag_commands.h"
#include "core/flag_list.h"
#include "core/flag_ops.h"
#include "screen/group_screen.h"
#include "core/board_format.h"
#include "console/console.h"
#include "console/screen_board.h"

namespace {

// Ask for the file and the delete answer, then flag the group's names.
void FlagGroup(Board& board, char group, const std::vector<std::string>& names) {
  WriteLine("Enter FULL path of File To Send,");
  Write("or <ENTER> to Return to Menu: ");
  std::string file_name = FoldUpper(ReadLine(kTypedCapacity));
  if (file_name.empty() || AbandonMissingFile(file_name)) return;
  Write("Delete File After Sending? [y/N] ");
  uint8_t answer = GetKey();
  WriteLine();
  if (AppendGroupFlags(board, names, file_name, answer, group).list_full) WriteLine("QMRL.LST Is Full! 32,767 Entries.");
}

}  // namespace

// The group's names are read when it is opened, and the file closed again
// before the questions, so nothing of the board is held open while the
// operator answers.
void AddGroupFlags() {
  Board& board = ScreenBoard();
  OpenFlagList(board);
  SeekFlag(FlagCount());
  CloseFlagList();
  ClearWindow();
  char group = AskGroupNumber("What Group Number Do You Wish to Send a File?\r\nEnter [1..5] ");
  std::vector<std::string> names;
  if (ReadGroupOrSayNotFound(board, group, kNameCapacity, names)) FlagGroup(board, group, names);
  PressAnyKey();
}
