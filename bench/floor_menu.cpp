// The floor for terminal output and start-up time: the smallest curses
// program that draws the same banner and menu in the same colours, then
// waits for one key. Built for the benchmarks only.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>
#include <string>

namespace {

// A banner row: a blank, the left frame glyph, the middle, the right one, a blank.
std::wstring FrameRow(wchar_t left, const std::wstring& middle, wchar_t right) {
  return L" " + std::wstring(1, left) + middle + std::wstring(1, right) + L" ";
}

// Text centred in the frame's 59 columns.
std::wstring Centred(const std::wstring& text) {
  const size_t left = (59 - text.size()) / 2;
  return std::wstring(left, L' ') + text + std::wstring(59 - left - text.size(), L' ');
}

// The five banner rows, light cyan on blue, at column 9.
void DrawBanner() {
  const std::wstring rule(59, L'\u2500');
  attrset(COLOR_PAIR(1));
  mvaddwstr(0, 8, FrameRow(L'\u2553', rule, L'\u2556').c_str());
  mvaddwstr(1, 8, L" \u2551       QMPARCEL v1.5  Quillmar Pre-Corvane Utility         \u2551 ");
  mvaddwstr(2, 8, FrameRow(L'\u2551', Centred(L"File flags for your callers, one user or a whole group"), L'\u2551').c_str());
  mvaddwstr(3, 8, FrameRow(L'\u2551', Centred(L"Linux edition for the terminal"), L'\u2551').c_str());
  mvaddwstr(4, 8, FrameRow(L'\u2559', rule, L'\u255C').c_str());
}

// The menu title, light blue on grey, the items and the prompt, light cyan on black.
void DrawMenu() {
  attrset(COLOR_PAIR(2));
  mvaddstr(6, 29, " - QMPARCEL Menu - ");
  attrset(COLOR_PAIR(3));
  mvaddstr(8, 0, "   <A> Add File Flag to Single User      <C> Clear Single User File Flag");
  mvaddstr(9, 0, "   <G> Add File Flag to User Group       <D> Delete ALL File Flags");
  mvaddstr(10, 0, "   <L> List Names in a Group File        <V> View All File Flags");
  mvaddstr(11, 0, "   <N> Create New Group File List        <P> Purge a Group File List");
  mvaddstr(13, 0, "   <Q> Quit");
  mvaddstr(15, 0, "   Enter Selection [ A C D G L N P V Q ]? ");
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  start_color();
  init_pair(1, 14, COLOR_BLUE);
  init_pair(2, 12, COLOR_WHITE);
  init_pair(3, 14, COLOR_BLACK);
  bkgdset(COLOR_PAIR(3));
  erase();
  DrawBanner();
  DrawMenu();
  refresh();
  getch();
  endwin();
  return 0;
}
