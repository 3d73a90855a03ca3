// The group file read as the screen's commands read it.
#include "screen/group_screen.h"

#include "console/console.h"
#include "console/screen_board.h"
#include "core/group_file.h"

bool ReadGroupOrSayNotFound(Board& board, char group, size_t capacity, std::vector<std::string>& names) {
  int code = 0;
  EndUnlessDone(ReadGroupNames(board, group, capacity, names, code));
  if (code == dos::kOk) return true;
  NoteFailure(board, code);
  Write(GroupFileName(group));
  Write(" Not Found!");
  WriteLine();
  return false;
}
