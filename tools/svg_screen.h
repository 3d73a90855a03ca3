// Draws a terminal screen as an SVG picture: one monospace text cell per
// character position, foreground and background in the PC text-mode palette,
// and the PC's underline cursor where the terminal shows one.
#pragma once
#include <string>
#include <vector>

#include "pty_harness.h"

// A still of the screen: every cell row by row, the cursor, a title.
struct ScreenPicture {
  int cols = 80;
  int rows = 25;
  std::vector<ScreenCell> cells;
  CursorPos cursor;
  bool cursor_visible = false;
  std::string title;
};

// The screen of the running program as it stands now.
ScreenPicture CapturePicture(const PtyProgram& program, const std::string& title);

// The picture as a complete SVG document.
std::string RenderSvg(const ScreenPicture& picture);
