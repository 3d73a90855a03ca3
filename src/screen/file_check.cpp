// The existence test of a file to send, with its warning. The file tested
// is the one the entry will name (its first 35 characters), and the warning
// shows that name, so what the operator is told about is what is stored.
#include "screen/file_check.h"

#include "core/flag_ops.h"
#include "core/board_format.h"
#include "platform/bounded_text.h"
#include "console/console.h"
#include "console/screen_board.h"

bool AbandonMissingFile(std::string_view file_name) {
  Board& board = ScreenBoard();
  const FileCheck check = CheckFileToSend(file_name);
  if (check.opens) return false;
  NoteFailure(board, check.code, check.failure);
  SetForeground(PcColour::LightRed);
  WriteBoardText(BoundedText<kFileCapacity>(file_name).view());
  Write(" can't be found.\a");
  WriteLine();
  Write("Do you wish to proceed anyway? (y/N) ");
  char answer = FoldUpper(static_cast<char>(GetKey()));
  WriteLine();
  SetForeground(PcColour::LightCyan);
  return answer != 'Y';
}
