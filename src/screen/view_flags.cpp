// Key V: every entry of the flag list as a numbered table, ten to a screen.
// The list is read a page at a time and closed during every pause, so the
// board's own programs can open it while the operator reads.
#include <algorithm>
#include <string>
#include <string_view>

#include "screen/flag_commands.h"
#include "core/flag_list.h"
#include "core/flag_row.h"
#include "console/console.h"
#include "console/screen_board.h"

namespace {

constexpr int64_t kPage = 10;

// The count line and, when there are entries, the yellow heading and its rule.
void WriteHeading(int64_t count) {
  ClearWindow();
  Write("Entries: ");
  WriteNumber(count);
  WriteLine();
  if (count <= 0) return;
  SetForeground(14);
  WriteLine("              NAME            DELETE-FLAG           FILE TO SEND");
  Write(std::string(78, '\xCD'));
  WriteLine();
  SetForeground(15);
}

// Open the list only to read it, so a read-only list or disk is shown too.
// A list that is not there is made empty, as the view always did; when none
// can be made (a read-only disk or directory) the view shows an empty list
// and the operator is told why once the program ends. The count, 0 without one.
int64_t CountForView(Board& board) {
  if (OpenList(board, FlagList, dos::Access::ReadOnly, IfMissing::TryToCreate) != dos::kOk) return 0;
  const int64_t count = FlagCount();
  CloseFlagList();
  return count;
}

// Entries first to first + wanted - 1 (0-based) as the list holds them now:
// it may have been cut during a pause, and only what it still holds is
// shown. One read at the page's place, which stops at the list's end, so
// the list is neither counted nor sought in again. How many came.
size_t ReadPage(Board& board, int64_t first, int64_t wanted, FlagEntry* page) {
  if (OpenList(board, FlagList, dos::Access::ReadOnly, IfMissing::Report) != dos::kOk) return 0;
  const size_t got = ReadFlagsAt(FlagList, first, page, static_cast<size_t>(wanted));
  CloseFlagList();
  return got;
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
  SetForeground(15);
  const int64_t count = CountForView(board);
  WriteHeading(count);
  FlagEntry page[kPage];
  for (int64_t number = 1; number <= count;) {
    if (number % kPage == 0) {  // the pause before every tenth entry
      PressAnyKey();
      ClearWindow();
    }
    const int64_t wanted = std::min(count - number + 1, kPage - number % kPage);
    const size_t got = ReadPage(board, number - 1, wanted, page);
    for (size_t i = 0; i < got; ++i) WriteRow(number + static_cast<int64_t>(i), page[i]);
    if (got < static_cast<size_t>(wanted)) break;
    number += wanted;
  }
  SetForeground(11);
  PressAnyKey();
}
