/* The floor for start-up time: the smallest C curses program that draws the
   same banner and menu in the same colours, then waits for one key. C, so
   that it pays for no C++ runtime. Built for the benchmarks only. */
#define _XOPEN_SOURCE_EXTENDED 1
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <locale.h>
#include <wchar.h>

/* A banner row at column 9: a blank, the left glyph, the middle, the right glyph, a blank. */
static void FrameRow(int row, wchar_t left, const wchar_t *middle, wchar_t right) {
  mvaddwstr(row, 8, L" ");
  addnwstr(&left, 1);
  addwstr(middle);
  addnwstr(&right, 1);
  addwstr(L" ");
}

int main(void) {
  wchar_t rule[60];
  for (int i = 0; i < 59; ++i) rule[i] = L'\u2500';
  rule[59] = 0;
  setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  start_color();
  init_pair(1, 14, COLOR_BLUE);
  init_pair(2, 12, COLOR_WHITE);
  init_pair(3, 14, COLOR_BLACK);
  bkgdset(COLOR_PAIR(3));
  erase();
  attrset(COLOR_PAIR(1));
  FrameRow(0, L'\u2553', rule, L'\u2556');
  FrameRow(1, L'\u2551', L"       QMPARCEL v1.5  Quillmar Pre-Corvane Utility         ", L'\u2551');
  FrameRow(2, L'\u2551', L"  File flags for your callers, one user or a whole group   ", L'\u2551');
  FrameRow(3, L'\u2551', L"              Linux edition for the terminal               ", L'\u2551');
  FrameRow(4, L'\u2559', rule, L'\u255C');
  attrset(COLOR_PAIR(2));
  mvaddstr(6, 29, " - QMPARCEL Menu - ");
  attrset(COLOR_PAIR(3));
  mvaddstr(8, 0, "   <A> Add File Flag to Single User      <C> Clear Single User File Flag");
  mvaddstr(9, 0, "   <G> Add File Flag to User Group       <D> Delete ALL File Flags");
  mvaddstr(10, 0, "   <L> List Names in a Group File        <V> View All File Flags");
  mvaddstr(11, 0, "   <N> Create New Group File List        <P> Purge a Group File List");
  mvaddstr(13, 0, "   <Q> Quit");
  mvaddstr(15, 0, "   Enter Selection [ A C D G L N P V Q ]? ");
  refresh();
  getch();
  endwin();
  return 0;
}
