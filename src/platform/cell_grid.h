// The 80 by 25 text screen as cells: one byte, one PC attribute (background
// * 16 + foreground) and whose text the byte is each: the board's, shown
// through the board's code page, or the program's own, in code page 437.
// The console writes it; the renderer compares it with what the terminal shows.
#pragma once
#include <array>
#include <cstdint>

#include "platform/pc_colour.h"

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // light grey on black
  bool board = false;   // a byte of the board's files or typed for them
  bool operator==(const Cell&) const = default;
};

// PC attribute from foreground 0..15 and background 0..7.
constexpr uint8_t MakeAttr(int fg, int bg) { return static_cast<uint8_t>((bg & 7) << 4 | (fg & 15)); }
constexpr uint8_t MakeAttr(PcColour fg, PcColour bg) { return MakeAttr(PcNumber(fg), PcNumber(bg)); }
constexpr int AttrFg(uint8_t attr) { return attr & 15; }
constexpr int AttrBg(uint8_t attr) { return (attr >> 4) & 7; }

struct CellGrid {
  std::array<Cell, kScreenCols * kScreenRows> cells{};
  // Cell at 0-based column and row.
  Cell& at(int col, int row) { return cells[static_cast<size_t>(row * kScreenCols + col)]; }
  const Cell& at(int col, int row) const { return cells[static_cast<size_t>(row * kScreenCols + col)]; }
  bool operator==(const CellGrid&) const = default;
};
