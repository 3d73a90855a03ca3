// Start-up, the banner and the menu loop with its dispatch table.
#include "screen/menu.h"

#include <string>

#include "console/console.h"
#include "console/screen_board.h"
#include "core/settle.h"
#include "platform/process.h"
#include "screen/check_host_setup.h"
#include "screen/flag_commands.h"
#include "screen/group_commands.h"

namespace {

// Columns between the two frame characters. FrameRow adds two columns on each side, so a banner
// row is 63 wide and, starting at column 9, ends at column 71.
constexpr int kFrameWidth = 59;

// One banner row: a blank, the left frame character, the middle, the right one, a blank.
std::string FrameRow(char left, std::string_view middle, char right) {
  return std::string(" ") + left + std::string(middle) + right + " ";
}

// A credit line centred in the frame's 59 columns.
std::string Centred(std::string_view text) {
  // The text must not exceed 59 characters, as the subtraction is unsigned. An odd remainder goes
  // to the right: 30 characters get 14 blanks before and 15 after.
  size_t left = (kFrameWidth - text.size()) / 2;
  return std::string(left, ' ') + std::string(text) + std::string(kFrameWidth - left - text.size(), ' ');
}

void WriteAt9(int row, std::string_view text) {
  MoveCursor(9, row);
  WriteLine(text);
}

struct MenuEntry {
  char key;
  void (*command)();
};

// Keys are upper case because MainMenu folds what is typed, and each stands here once, since its
// loop runs every entry that matches. Q is handled there instead.
constexpr MenuEntry kMenu[] = {
    {'A', AddUserFlag}, {'C', ClearUserFlags}, {'D', DeleteAllFlags}, {'G', AddGroupFlags},
    {'L', ListGroup},   {'N', CreateGroup},    {'P', PurgeGroup},     {'V', ViewFlags},
};

// Draw the whole menu in a cleared window, the prompt last.
void DrawMenu() {
  ClearWindow();
  WriteLine();
  SetForeground(PcColour::LightBlue);
  SetBackground(PcColour::LightGrey);
  MoveCursor(30, 1);
  WriteLine(" - QMPARCEL Menu - ");
  WriteLine();
  SetForeground(PcColour::LightCyan);
  SetBackground(PcColour::Black);
  WriteLine("   <A> Add File Flag to Single User      <C> Clear Single User File Flag");
  WriteLine("   <G> Add File Flag to User Group       <D> Delete ALL File Flags");
  WriteLine("   <L> List Names in a Group File        <V> View All File Flags");
  WriteLine("   <N> Create New Group File List        <P> Purge a Group File List");
  WriteLine();
  WriteLine("   <Q> Quit");
  WriteLine();
  Write("   Enter Selection [ A C D G L N P V Q ]? ");
}

}  // namespace

void ShowBanner() {
  const std::string rule(kFrameWidth, '\xC4');
  SetForeground(PcColour::LightCyan);
  SetBackground(PcColour::Blue);
  WriteAt9(1, FrameRow('\xD6', rule, '\xB7'));
  MoveCursor(9, 2);
  // This row bypasses FrameRow, so its three pieces must themselves fill the 59 columns: 16, 5 and
  // 38. A longer version text needs as many blanks taken out.
  Write(" \xBA       QMPARCEL ");
  Write("v1.5 ");
  WriteLine(" Quillmar Pre-Corvane Utility         \xBA ");
  WriteAt9(3, FrameRow('\xBA', Centred("File flags for your callers, one user or a whole group"), '\xBA'));
  WriteAt9(4, FrameRow('\xBA', Centred("Linux edition for the terminal"), '\xBA'));
  WriteAt9(5, FrameRow('\xD3', rule, '\xBD'));
  WriteLine();
  WriteLine();
  SetBackground(PcColour::Black);
}

void MainMenu() {
  for (;;) {
    DrawMenu();
    char key = FoldUpper(static_cast<char>(GetKey()));
    if (key == 'Q') return;
    // A key that matches no entry runs nothing, and the menu is simply drawn again.
    for (const MenuEntry& entry : kMenu)
      if (entry.key == key) entry.command();
  }
}

void RunProgram() {
  ClearWindow();
  ShowBanner();
  // A refusal ends the program here, so SettleAtStart runs only once the board's directory has
  // been accepted.
  CheckHostSetup();
  EndUnlessDone(SettleAtStart(ScreenBoard()));
  // The window starts below the five banner rows, so the commands' ClearWindow calls leave the
  // banner standing.
  SetWindow(1, 7, 80, 23);
  ClearWindow();
  SetForeground(PcColour::LightCyan);
  MainMenu();
  FlushConsole();
  ExitProgram(0);
}
