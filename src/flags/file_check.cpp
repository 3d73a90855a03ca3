// The existence test of a file to send, with its warning. The file tested
// is the one the entry will name (its first 35 characters), and the warning
// shows that name, so what the operator is told about is what is stored.
#include "flags/file_check.h"

#include "flags/flag_ops.h"
#include "shell/bounded_text.h"
#include "shell/console.h"

bool AbandonMissingFile(std::string_view file_name) {
  if (FileToSendOpens(file_name)) return false;
  SetForeground(12);
  Write(BoundedText<35>(file_name).view());
  Write(" can't be found.\a");
  WriteLine();
  Write("Do you wish to proceed anyway? (y/N) ");
  char answer = FoldUpper(static_cast<char>(GetKey()));
  WriteLine();
  SetForeground(11);
  return answer != 'Y';
}
