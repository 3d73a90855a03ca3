// Keys C and D. C removes one user's entries, the list before the command
// surviving as QMRL.BAK; D deletes the whole list after a confirmation.
#include <string>

#include "screen/flag_commands.h"
#include "core/flag_names.h"
#include "core/flag_ops.h"
#include "core/board_format.h"
#include "console/console.h"
#include "console/screen_board.h"

void ClearUserFlags() {
  ClearWindow();
  Write("Enter User Name to Delete Flags: ");
  ClearUser(ScreenBoard(), StoredName(ReadLine(kNameCapacity)), true);
}

void DeleteAllFlags() {
  ClearWindow();
  WriteLine("Preparing to Delete ALL Files Flagged to ALL users.");
  WriteLine("Press Y to continue, or any other key to quit . . .");
  Write("[y/n]? ");
  uint8_t key = GetKey();
  WriteLine();
  if (key == 'y' || key == 'Y') {
    Board& board = ScreenBoard();
    if (int code = DeleteFlagList(board); code != dos::kOk) {
      NoteFailure(board, code);
      Write("QMRL.LST");
      Write(" Not Found! Nothing to Delete,");
      WriteLine();
    } else {
      WriteLine("Flag File Deleted!");
    }
  }
  PressAnyKey();
}
