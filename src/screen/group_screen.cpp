// The group file read as the screen's commands read it.
#include "screen/group_screen.h"

#include "core/group_file.h"
#include "console/console.h"

bool ReadGroupOrSayNotFound(Board& board, char group, size_t capacity, std::vector<std::string>& names) {
  const int code = ReadGroupNames(board, group, capacity, names);
  if (code == dos::kOk) return true;
  NoteFailure(board, code);
  Write(GroupFileName(group));
  Write(" Not Found!");
  WriteLine();
  return false;
}
