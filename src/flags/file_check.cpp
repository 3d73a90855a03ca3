// The existence test of a file to send, with its warning. The file tested
// is the one the entry will name (its first 35 characters), and the warning
// shows that name, so what the operator is told about is what is stored.
#include "flags/file_check.h"

#include "flags/flag_ops.h"
#include "host/board_format.h"
#include "platform/bounded_text.h"
#include "shell/console.h"
#include "shell/screen_board.h"

bool AbandonMissingFile(std::string_view file_name) {
  Board& board = ScreenBoard();
  const FileCheck check = CheckFileToSend(board, file_name);
  if (check.opens) return false;
  NoteFailure(board, check.code);
  SetForeground(12);
  Write(BoundedText<kFileCapacity>(file_name).view());
  Write(" can't be found.\a");
  WriteLine();
  Write("Do you wish to proceed anyway? (y/N) ");
  char answer = FoldUpper(static_cast<char>(GetKey()));
  WriteLine();
  SetForeground(11);
  return answer != 'Y';
}
