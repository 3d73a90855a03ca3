// Keys C and D. C removes one user's entries, the list before the command
// surviving as QMRL.BAK; D deletes the whole list after a confirmation.
#include <string>

#include "console/console.h"
#include "console/screen_board.h"
#include "core/board_format.h"
#include "core/flag_names.h"
#include "core/flag_ops.h"
#include "screen/flag_commands.h"

void ClearUserFlags() {
  ClearWindow();
  Write("Enter User Name to Delete Flags: ");
  ClearOutcome outcome;
  EndUnlessDone(ClearUser(ScreenBoard(), StoredName(ReadLine(kNameCapacity)), true, outcome));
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
    int code = 0;
    EndUnlessDone(DeleteFlagList(board, code));
    if (code != dos::kOk) {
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
