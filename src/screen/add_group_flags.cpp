// Key G: flag one file for every line of a group file, the entries written
// into the list in large pieces once the questions are answered.
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen_board.h"
#include "core/board_format.h"
#include "core/flag_ops.h"
#include "platform/text.h"
#include "screen/file_check.h"
#include "screen/flag_commands.h"
#include "screen/group_screen.h"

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
  GroupAppend done;
  EndUnlessDone(AppendGroupFlags(board, names, file_name, answer, group, done));
  if (!done.list_full) return;
  WriteLine("QMRL.LST Is Full! 32,767 Entries.");
  WriteLine("Group " + std::string(1, group) + " Needs " + GroupedNumber(static_cast<int64_t>(names.size())) +
            (names.size() == 1 ? " Entry, " : " Entries, ") + GroupedNumber(done.free) +
            (done.free == 1 ? " Is Free. Nothing Written." : " Are Free. Nothing Written."));
}

}  // namespace

// The group's names are read when it is opened, and the file closed again
// before the questions, so nothing of the board is held open while the
// operator answers.
void AddGroupFlags() {
  Board& board = ScreenBoard();
  EndUnlessDone(MakeFlagListIfMissing(board));
  ClearWindow();
  char group = AskGroupNumber("What Group Number Do You Wish to Send a File?\r\nEnter [1..5] ");
  std::vector<std::string> names;
  if (ReadGroupOrSayNotFound(board, group, kNameCapacity, names)) FlagGroup(board, group, names);
  PressAnyKey();
}
