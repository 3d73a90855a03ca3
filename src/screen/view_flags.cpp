// Key V: every entry of the flag list as a numbered table, ten to a screen.
// The list is read a page at a time through the core, each page one open
// and one read, and nothing is held open during a pause, so the board's own
// programs can open it while the operator reads.
#include <algorithm>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/screen_board.h"
#include "core/flag_ops.h"
#include "core/flag_row.h"
#include "screen/flag_commands.h"

namespace {

constexpr int64_t kPage = 10;

// The count line and, when there are entries, the yellow heading and its rule.
void WriteHeading(int64_t count) {
  ClearWindow();
  Write("Entries: ");
  WriteNumber(count);
  WriteLine();
  if (count <= 0) return;
  SetForeground(PcColour::Yellow);
  WriteLine("              NAME            DELETE-FLAG           FILE TO SEND");
  Write(std::string(78, '\xCD'));
  WriteLine();
  SetForeground(PcColour::White);
}

// One row of the table, made in place. Written whole as the board's text:
// its number and blanks are ASCII, the same in every code page.
void WriteRow(int64_t number, const FlagEntry& entry) {
  char row[FlagRowRoom(1)];
  WriteBoardLine(std::string_view(row, static_cast<size_t>(PutFlagRow(row, number, entry, PutStored) - row)));
}

}  // namespace

void ViewFlags() {
  Board& board = ScreenBoard();
  SetForeground(PcColour::White);
  int64_t count = 0;
  EndUnlessDone(CountFlagsForView(board, count));
  WriteHeading(count);
  FlagEntry page[kPage];
  for (int64_t number = 1; number <= count;) {
    if (number % kPage == 0) {  // the pause before every tenth entry
      PressAnyKey();
      ClearWindow();
    }
    const int64_t wanted = std::min(count - number + 1, kPage - number % kPage);
    size_t got = 0;
    EndUnlessDone(ReadFlagPage(board, number - 1, page, static_cast<size_t>(wanted), got));
    for (size_t i = 0; i < got; ++i) WriteRow(number + static_cast<int64_t>(i), page[i]);
    if (got < static_cast<size_t>(wanted)) break;
    number += wanted;
  }
  SetForeground(PcColour::LightCyan);
  PressAnyKey();
}
