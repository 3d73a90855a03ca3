/* The floor for the bytes of going from one screen to the next: curses
   replaying screens taken from the real program. Each argument names a
   screen file (the cursor's column and row, then one line per cell: the
   foreground, the background, -1 for the terminal's default, and the
   cell's text as UTF-8). The first screen is drawn at once, each next one
   after a key. Built for the benchmarks only. */
#define _XOPEN_SOURCE_EXTENDED 1
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

enum { kCols = 80, kRows = 25 };

/* The colour pair for a foreground and background, made on first use. */
static short PairOf(int fg, int bg) {
  static int pairs[17][17];
  static short next = 1;
  int *slot = &pairs[fg + 1][bg + 1];
  if (*slot == 0) {
    init_pair(next, (short)fg, (short)bg);
    *slot = next++;
  }
  return (short)*slot;
}

/* Put one screen file into curses' picture and refresh; 0 when it cannot be read. */
static int Replay(const char *path) {
  FILE *in = fopen(path, "r");
  int col, row;
  if (!in || fscanf(in, "%d %d\n", &col, &row) != 2) return 0;
  for (int i = 0; i < kCols * kRows; ++i) {
    int fg, bg;
    char text[16] = " ";
    wchar_t wide[4] = {L' ', 0};
    if (fscanf(in, "%d %d", &fg, &bg) != 2) return 0;
    if (fgetc(in) == ' ' && fgets(text, sizeof text, in)) text[strcspn(text, "\n")] = 0;
    if (mbstowcs(wide, text, 3) == (size_t)-1 || wide[0] == 0) wide[0] = L' ';
    wide[1] = 0;
    cchar_t cell;
    setcchar(&cell, wide, A_NORMAL, PairOf(fg > 15 ? 15 : fg, bg > 15 ? 15 : bg), NULL);
    mvadd_wch(i / kCols, i % kCols, &cell);
  }
  fclose(in);
  move(row, col);
  refresh();
  return 1;
}

int main(int argc, char **argv) {
  setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  start_color();
  use_default_colors();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) getch();
    if (!Replay(argv[i])) {
      endwin();
      fprintf(stderr, "floor_screens: cannot read %s\n", argv[i]);
      return 1;
    }
  }
  getch();
  endwin();
  return 0;
}
