// Key A: flag one file for one user, after the user is found in the board's
// user-name index and the file has been looked for.
#include <string>

#include "console/console.h"
#include "console/screen_board.h"
#include "core/board_format.h"
#include "core/flag_ops.h"
#include "core/user_index.h"
#include "screen/file_check.h"
#include "screen/flag_commands.h"

namespace {

// The board's programs count at most 32,767 entries.
void SayListFull() {
  WriteLine("QMRL.LST Is Full! 32,767 Entries.");
  PressAnyKey();
}

}  // namespace

// The list is made when it is not there, as it always was, but not held
// open during the questions: the board's own programs must be able to open
// it meanwhile, and the entry goes into the list as it is at the end of them.
void AddUserFlag() {
  Board& board = ScreenBoard();
  EndUnlessDone(MakeFlagListIfMissing(board));
  ClearWindow();
  Write("Enter User Name: ");
  std::string user_name = ReadLine(kTypedCapacity);
  WriteLine();
  user_name = FoldUpper(user_name);
  bool found = false;
  EndUnlessDone(UserExists(board, user_name, found));
  if (!found) {
    Write("User Name not found in QM User Database!!!\a");
    WriteLine();
    PressAnyKey();
    return;
  }
  Write("File To Send: ");
  std::string file_name = FoldUpper(ReadLine(kTypedCapacity));
  Write("Delete File After Sending? [y/N] ");
  uint8_t delete_answer = GetKey();
  WriteLine();
  if (!file_name.empty() && AbandonMissingFile(file_name)) return;
  AppendResult result = AppendResult::NothingToWrite;
  EndUnlessDone(AppendUserFlag(board, user_name, file_name, delete_answer, result));
  if (result == AppendResult::ListFull) SayListFull();
}
