// The existence test of a file to send, with its warning. The file tested is
// the one typed, and the warning shows the whole typed name; a name that the
// list cannot hold whole is always warned about, as the entry names only its
// first 35 characters, a file the sending software may not find.
#include "screen/file_check.h"

#include <string>

#include "console/console.h"
#include "console/screen_board.h"
#include "core/board_format.h"
#include "core/flag_ops.h"
#include "platform/bounded_text.h"
#include "platform/operator_notes.h"
#include "platform/text.h"

namespace {

// Why a name that the list cannot hold whole was warned about, told after the end.
void NoteCutName(std::string_view file_name) {
  AddOperatorNote("qmparcel: " + PrintableAscii(file_name) + " is longer than the " + std::to_string(kFileCapacity) +
                  " characters the flag list holds; its entry names " +
                  PrintableAscii(BoundedText<kFileCapacity>(file_name).view()) + ".\n");
}

}  // namespace

bool AbandonMissingFile(std::string_view file_name) {
  const FileCheck check = CheckFileToSend(file_name);
  const bool cut = file_name.size() > static_cast<size_t>(kFileCapacity);
  if (check.opens && !cut) return false;
  if (!check.opens) NoteFailure(ScreenBoard(), check.code, check.failure);
  if (cut) NoteCutName(file_name);
  SetForeground(PcColour::LightRed);
  WriteBoardText(file_name);
  Write(" can't be found.\a");
  WriteLine();
  Write("Do you wish to proceed anyway? (y/N) ");
  char answer = FoldUpper(static_cast<char>(GetKey()));
  WriteLine();
  SetForeground(PcColour::LightCyan);
  return answer != 'Y';
}
