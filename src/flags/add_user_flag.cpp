// Key A: flag one file for one user, after the user is found in the board's
// user-name index and the file has been looked for.
#include <string>

#include "flags/file_check.h"
#include "flags/flag_commands.h"
#include "flags/flag_list.h"
#include "flags/flag_ops.h"
#include "host/user_index.h"
#include "shell/console.h"

// The list is opened (and made when missing) before the questions, as it
// always was; the entry itself goes into the list as it is at the end of
// them, since another copy of the program may have changed it meanwhile.
void AddUserFlag() {
  OpenFlagList();
  SeekFlag(FlagCount());
  ClearWindow();
  Write("Enter User Name: ");
  std::string user_name = ReadLine(40);
  WriteLine();
  user_name = FoldUpper(user_name);
  if (!UserExists(user_name)) {
    Write("User Name not found in QM User Database!!!\a");
    WriteLine();
    PressAnyKey();
    CloseFlagList();
    return;
  }
  Write("File To Send: ");
  std::string file_name = FoldUpper(ReadLine(40));
  Write("Delete File After Sending? [y/N] ");
  uint8_t delete_answer = GetKey();
  WriteLine();
  bool abandon = !file_name.empty() && AbandonMissingFile(file_name);
  if (!abandon) AppendUserFlag(user_name, file_name, delete_answer);
  CloseFlagList();
}
