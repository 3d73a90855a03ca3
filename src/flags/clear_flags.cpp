// Keys C and D. C removes one user's entries, the list before the command
// surviving as QMRL.BAK; D deletes the whole list after a confirmation.
#include <string>

#include "flags/flag_commands.h"
#include "flags/flag_names.h"
#include "flags/flag_ops.h"
#include "host/board_format.h"
#include "shell/console.h"
#include "shell/screen_board.h"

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
