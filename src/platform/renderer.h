// The terminfo emitter: compares the cell model with what the terminal shows
// and produces the bytes that bring the terminal up to date (only changed
// cells, short cursor moves, no redundant colour changes). Pure: the caps
// are passed in, the bytes come out.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/cell_grid.h"

// The terminal's capability strings the renderer uses (from terminfo).
struct TermCaps {
  std::string cup, clear, sgr0, setaf, setab, bold, civis, cnorm, bel;
  std::string smacs, rmacs, acsc, cr, cuf1, home;
  std::string smkx, rmkx, enacs;  // keypad transmit on and off; enable the alternate set
  int colors = 8;
  bool bce = false;
  bool utf8 = true;  // the locale's character set is UTF-8
};

class Renderer {
 public:
  explicit Renderer(TermCaps caps);
  // The terminal is size cols x rows; everything it shows is unknown.
  void Resize(int cols, int rows);
  // Bytes sent once at start: keypad transmit mode and, where the entry has
  // it, the enabling of the alternate character set.
  std::string Enter() const;
  // Bytes that clear the terminal and make the shown copy all blank.
  std::string Clear();
  // Bytes that make the terminal show grid with its cursor at 0-based
  // (col, row); cells beyond the terminal's size are left out.
  std::string Update(const CellGrid& grid, int col, int row);
  // Bytes that reset colours, show the cursor and end keypad transmit mode
  // (for leaving).
  std::string Leave();

 private:
  // How one byte is sent: its bytes and whether they need the alternate
  // character set.
  struct Glyph {
    std::string bytes;
    bool acs = false;
  };
  Glyph GlyphOf(uint8_t byte) const;
  std::string MoveBytes(int col, int row) const;
  std::optional<std::string> Forward(int from, int to, int row) const;
  void Draw(int col, int row, const Cell& cell, std::string& out);
  void SetAttr(uint8_t attr, std::string& out);
  void SetBoldFor(int fg, std::string& out);
  void SetAcs(bool on, std::string& out);
  void ResetSgr(std::string& out);
  void MarkAll(bool known);

  TermCaps caps_;
  CellGrid shown_{};
  bool known_[kScreenRows][kScreenCols]{};
  int term_cols_ = kScreenCols, term_rows_ = kScreenRows;
  int cur_col_ = -1, cur_row_ = -1;  // terminal cursor, -1 when unknown
  int cur_attr_ = -1;                // attribute in force, -1 when unknown, -2 after sgr0
  bool acs_on_ = false;
  int last_col_ = 0, last_row_ = 0;  // where the console wants the cursor
};
