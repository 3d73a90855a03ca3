// The terminfo emitter: compares the cell model with what the terminal shows
// and produces the bytes that bring the terminal up to date (only changed
// cells, the shortest cursor moves, erases and repeats where they are
// shorter, no redundant colour changes). Pure: the caps are passed in, the
// bytes come out.
#pragma once
#include <cstdint>
#include <string>

#include "platform/cell_grid.h"
#include "platform/code_page.h"
#include "platform/renderer_caps.h"

// The terminal's capability strings the renderer uses (from terminfo).
struct TermCaps {
  std::string cup, clear, sgr0, setaf, setab, bold, cnorm, bel;
  std::string smacs, rmacs, acsc, cr, cuf1, home;
  std::string smkx, rmkx, enacs;  // keypad transmit on and off; enable the alternate set
  int colors = 8;
  bool bce = false;
  bool utf8 = true;                                      // the locale's character set is UTF-8
  std::string el{}, ed{}, ech{}, rep{};                  // erase to the row's end, to the screen's end, n cells; repeat
  std::string cub1{}, cud1{}, cuu1{};                    // one step left, down, up
  std::string cuf{}, cub{}, cud{}, cuu{}, hpa{}, vpa{};  // n steps; to a column, to a row
};

class Renderer {
 public:
  // The board's cells are drawn through the code page board, the others
  // through code page 437.
  explicit Renderer(TermCaps caps, const CodePage& board = CodePage437());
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
  // (for leaving), the cursor where the console had it.
  std::string Leave();

 private:
  // How one byte is sent: its bytes and whether they need the alternate
  // character set.
  struct Glyph {
    char bytes[4]{};
    uint8_t len = 0;
    bool acs = false;
  };
  // One way of moving along a row, and its length in bytes.
  enum class Step { None, Rewrite, Cuf1, Cuf, Cub1, Cub, Hpa, Down1, Down, Up1, Up, Vpa, Far };
  struct Plan {
    Step step = Step::Far;
    int len = 1 << 20;
  };

  Glyph MakeGlyph(const CodePage& page, uint8_t byte) const;
  Glyph MakeCp437Glyph(uint8_t byte) const;
  const Glyph& GlyphOf(const Cell& cell) const { return glyphs_[cell.board][cell.ch]; }
  // Whether two cells look alike on this terminal: a blank shows only its
  // background, and without colours only bold (the bright half) shows.
  bool LooksSame(const Cell& a, const Cell& b) const {
    if (a == b) return true;
    const bool blank_a = a.ch == ' ' || a.ch == 0, blank_b = b.ch == ' ' || b.ch == 0;
    if (blank_a && blank_b) return caps_.colors < 8 || AttrBg(a.attr) == AttrBg(b.attr);
    if (a.ch != b.ch || a.board != b.board || caps_.colors >= 8) return false;
    return (AttrFg(a.attr) >= 8) == (AttrFg(b.attr) >= 8);
  }
  // Whether a cell of the grid differs from what the terminal shows.
  bool Changed(const CellGrid& grid, int col, int row) const {
    return !known_[row][col] || !LooksSame(shown_.at(col, row), grid.at(col, row));
  }
  int FirstChange(const CellGrid& grid, int row, int cols) const;
  void FindTails(const CellGrid& grid, int rows, int cols);
  bool DrawRow(const CellGrid& grid, int row, int cols, int rows, std::string& out);
  int TryErase(const CellGrid& grid, int col, int row, int cols, int rows, std::string& out);
  int DrawRun(const CellGrid& grid, int col, int row, int cols, std::string& out);
  void DrawCell(const Cell& cell, int col, int row, std::string& out);
  void DrawText(const CellGrid& grid, int from, int to, int row, std::string& out);
  bool LooksRightInForce(const Cell& cell) const;
  void Remember(const Cell& cell, int col, int row, int count);
  void Advance(int col, int row);
  void MoveTo(int col, int row, std::string& out);
  Plan Along(int from, int to, int row) const;
  int RewriteLength(int from, int to, int row, int limit) const;
  void EmitAlong(const Plan& plan, int from, int to, int row, std::string& out) const;
  Plan Vertical(int from, int to) const;
  void EmitVertical(const Plan& plan, int from, int to, std::string& out) const;
  void Place(std::string& out);
  void SetAttr(uint8_t attr, std::string& out);
  void SetBackground(uint8_t attr, std::string& out);
  void SetBoldFor(int fg, std::string& out);
  void SetAcs(bool on, std::string& out);
  void ResetSgr(std::string& out);
  void MarkAll(bool known);

  TermCaps caps_;
  Glyph glyphs_[2][256];  // the program's own text, then the board's
  CapCache cup_, setaf_, setab_, cuf_, cub_, cud_, cuu_, hpa_, vpa_, ech_, rep_;
  bool can_erase_ = false;  // an erase shows the background the model wants
  CellGrid shown_{};
  bool known_[kScreenRows][kScreenCols]{};
  int tail_[kScreenRows]{};          // first column of a row's closing run of blanks
  bool tails_kept_ = false;          // tail_ is the last frame's, which the terminal shows
  int first_[kScreenRows]{};         // the row's first cell that differs, or the width
  bool dirty_[kScreenRows]{};        // the row has a cell that differs
  bool dirty_below_[kScreenRows]{};  // some row below has
  bool blank_below_[kScreenRows]{};  // every row below is blank in this row's closing background
  int term_cols_ = kScreenCols, term_rows_ = kScreenRows;
  int cur_col_ = -1, cur_row_ = -1;  // terminal cursor, -1 when unknown
  int cur_attr_ = -1;                // attribute in force, -1 when unknown, -2 after sgr0
  bool acs_on_ = false;
  int last_col_ = 0, last_row_ = 0;  // where the console wants the cursor
};
