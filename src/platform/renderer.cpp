// Brings the terminal up to date with the cell model: only cells that differ
// from the kept copy are sent, row by row, with the cheapest cursor move,
// erase, repeat and colour change each, and every byte from the model goes
// out as a glyph. Capabilities are formatted once per value and kept.
#include "platform/renderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <tuple>

namespace {

constexpr int kUnknownAttr = -1;  // nothing is known about the attributes in force
constexpr int kResetAttr = -2;    // just after sgr0: no bold, colours not set
constexpr int kFar = 1 << 20;     // the length of a move that cannot be made

// The terminal's colour number for a PC colour (the PC swaps red and blue).
int AnsiColour(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] + (pc & 8);
}

bool IsBlank(uint8_t ch) { return ch == ' ' || ch == 0; }

// The first column from c on whose cell is unknown or whose bytes differ from
// what is shown, four cells at a time while they are all the same; cols when none.
int FirstUnequal(const Cell* want, const Cell* have, const bool* known, int c, int cols) {
  static_assert(sizeof(Cell) == 3 && sizeof(bool) == 1);
  constexpr uint32_t kAllKnown = 0x01010101u;
  for (; c + 4 <= cols; c += 4) {
    uint32_t k;
    std::memcpy(&k, known + c, sizeof k);
    if (k != kAllKnown || std::memcmp(want + c, have + c, 4 * sizeof(Cell)) != 0) break;
  }
  while (c < cols && known[c] && want[c] == have[c]) ++c;
  return c;
}

int Len(std::string_view s) { return s.empty() ? kFar : static_cast<int>(s.size()); }

// The VT100 alternate-set letter standing for a byte's line or block glyph,
// or 0 when it has none. Double and mixed lines share the single-line shapes.
char AcsLetter(uint8_t byte) {
  // clang-format off
  switch (byte) {
    case 0xB3: case 0xBA: return 'x';
    case 0xC4: case 0xCD: return 'q';
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return 'l';
    case 0xBF: case 0xBB: case 0xB7: case 0xB8: return 'k';
    case 0xC0: case 0xC8: case 0xD3: case 0xD4: return 'm';
    case 0xD9: case 0xBC: case 0xBD: case 0xBE: return 'j';
    case 0xC3: case 0xCC: case 0xC6: case 0xC7: return 't';
    case 0xB4: case 0xB9: case 0xB5: case 0xB6: return 'u';
    case 0xC1: case 0xCA: case 0xCF: case 0xD0: return 'v';
    case 0xC2: case 0xCB: case 0xD1: case 0xD2: return 'w';
    case 0xC5: case 0xCE: case 0xD7: case 0xD8: return 'n';
    case 0xB0: case 0xB1: case 0xB2: return 'a';
    case 0xDB: return '0';
    case 0xF8: return 'f';
    case 0xF1: return 'g';
    case 0xF3: return 'y';
    case 0xF2: return 'z';
    case 0xE3: return '{';
    case 0x9C: return '}';
    case 0x07: case 0xF9: case 0xFA: return '~';
    default: return 0;
  }
  // clang-format on
}

// A plain ASCII stand-in for an alternate-set letter.
char AsciiFor(char letter) {
  if (letter == 'q') return '-';
  if (letter == 'x') return '|';
  if (std::string_view("lkmjtuvwn").find(letter) != std::string_view::npos) return '+';
  return '?';
}

}  // namespace

// Take the capabilities without padding, make the glyph table, and set up the
// kept formatted capabilities. rep is used only in the form "the character,
// then the bytes that repeat it", and only for an ASCII character: tmux (and
// others) repeat nothing else, and under a TERM that claims xterm there a
// repeated box rule would collapse to one glyph.
Renderer::Renderer(TermCaps caps, const CodePage& board) : caps_(std::move(caps)) {
  for (std::string* cap : {&caps_.clear, &caps_.sgr0, &caps_.bold, &caps_.cnorm, &caps_.smacs, &caps_.rmacs, &caps_.cr,
                           &caps_.cuf1, &caps_.home, &caps_.smkx, &caps_.rmkx, &caps_.enacs, &caps_.el, &caps_.ed,
                           &caps_.cub1, &caps_.cud1, &caps_.cuu1})
    *cap = WithoutPadding(*cap);
  cup_ = CapCache(caps_.cup, kScreenRows, kScreenCols);
  setaf_ = CapCache(caps_.setaf, 16);
  setab_ = CapCache(caps_.setab, 16);
  for (auto [cache, cap, count] : {std::tuple{&cuf_, &caps_.cuf, kScreenCols},
                                   {&cub_, &caps_.cub, kScreenCols},
                                   {&hpa_, &caps_.hpa, kScreenCols},
                                   {&ech_, &caps_.ech, kScreenCols + 1},
                                   {&cud_, &caps_.cud, kScreenRows},
                                   {&cuu_, &caps_.cuu, kScreenRows},
                                   {&vpa_, &caps_.vpa, kScreenRows}})
    *cache = CapCache(*cap, count);
  rep_ = CapCache(caps_.rep, 1, kScreenCols + 1, 'A');
  const std::string_view probe = rep_.Get(0, 5);
  if (probe.size() < 2 || probe[0] != 'A' || probe.find('A', 1) != std::string::npos) rep_ = CapCache();
  can_erase_ = caps_.bce || caps_.colors < 8;
  for (int b = 0; b < 256; ++b) {
    glyphs_[0][b] = MakeGlyph(CodePage437(), static_cast<uint8_t>(b));
    glyphs_[1][b] = MakeGlyph(board, static_cast<uint8_t>(b));
  }
}

// Take a new terminal size; nothing on it is known any more.
void Renderer::Resize(int cols, int rows) {
  term_cols_ = std::max(cols, 0);
  term_rows_ = std::max(rows, 0);
  MarkAll(false);
  cur_col_ = cur_row_ = -1;
  tails_kept_ = false;
}

// Mark every cell of the kept copy as known blank or as unknown.
void Renderer::MarkAll(bool known) {
  for (auto& row : known_) std::fill(std::begin(row), std::end(row), known);
  if (known) shown_.cells.fill(Cell{' ', 0x07});
}

// Keypad transmit mode, so the key capabilities apply, and the alternate set enabled.
std::string Renderer::Enter() const { return caps_.smkx + caps_.enacs; }

// Reset the attributes, set 7 on 0 and clear; the blanks are known where the
// clear gives them the background set (bce) or there are no colours at all.
std::string Renderer::Clear() {
  std::string out;
  ResetSgr(out);
  SetAttr(0x07, out);
  out += caps_.clear;
  const bool cleared = !caps_.clear.empty();
  MarkAll(cleared && can_erase_);
  cur_col_ = cur_row_ = cleared ? 0 : -1;
  tails_kept_ = false;
  return out;
}

// Send every row that fits on the terminal and looks different, then place
// the cursor. An erase to the screen's end finishes the frame early.
std::string Renderer::Update(const CellGrid& grid, int col, int row) {
  std::string out;
  out.reserve(1024);  // a page of text, so the bytes are not moved as they grow
  const int rows = std::min(term_rows_, kScreenRows);
  const int cols = std::min(term_cols_, kScreenCols);
  FindTails(grid, rows, cols);
  for (int r = 0; r < rows; ++r)
    if (DrawRow(grid, r, cols, rows, out)) break;
  last_col_ = col;
  last_row_ = row;
  Place(out);
  return out;
}

// The first column of a row whose cell differs from what the terminal shows,
// or cols when none does: equal bytes are passed over four cells at a time.
int Renderer::FirstChange(const CellGrid& grid, int row, int cols) const {
  const Cell* want = &grid.at(0, row);
  const Cell* have = &shown_.at(0, row);
  const bool* known = known_[row];
  for (int c = 0;; ++c) {
    c = FirstUnequal(want, have, known, c, cols);
    if (c == cols || !known[c] || !LooksSame(have[c], want[c])) return c;
  }
}

// For each row, where its closing run of blanks of one background starts,
// whether it differs at all, and whether all rows below it are blank in that
// background (so one erase to the screen's end would do).
void Renderer::FindTails(const CellGrid& grid, int rows, int cols) {
  for (int r = 0; r < rows; ++r) {
    first_[r] = FirstChange(grid, r, cols);
    dirty_[r] = first_[r] < cols;
    // A row that looks as the terminal shows it looks as it did in the last
    // frame, which was all drawn: its tail is the one found then.
    if (tails_kept_ && !dirty_[r]) continue;
    int t = cols;
    if (cols > 0 && IsBlank(grid.at(cols - 1, r).ch)) {
      const Cell& last = grid.at(cols - 1, r);
      while (t > 0 && LooksSame(grid.at(t - 1, r), last)) --t;
    }
    tail_[r] = t;
  }
  tails_kept_ = true;
  for (int r = rows - 1; r >= 0; --r) {
    const bool last = r == rows - 1;
    blank_below_[r] = last || (blank_below_[r + 1] && tail_[r + 1] == 0 && tail_[r] < cols &&
                               LooksSame(grid.at(0, r + 1), grid.at(cols - 1, r)));
    dirty_below_[r] = !last && (dirty_[r + 1] || dirty_below_[r + 1]);
  }
}

// Send the cells of one row that differ. True when an erase to the screen's
// end has brought every row below up to date too.
bool Renderer::DrawRow(const CellGrid& grid, int row, int cols, int rows, std::string& out) {
  if (!dirty_[row]) return false;
  const Cell* want = &grid.at(0, row);
  const Cell* have = &shown_.at(0, row);
  const bool* known = known_[row];
  for (int c = first_[row]; c < cols;) {
    c = FirstUnequal(want, have, known, c, cols);
    if (c == cols) break;
    if (known[c] && LooksSame(have[c], want[c])) {
      ++c;
      continue;
    }
    if (c >= tail_[row] && can_erase_) {
      const int erased = TryErase(grid, c, row, cols, rows, out);
      if (erased == 2) return true;
      if (erased == 1) return false;
    }
    c += DrawRun(grid, c, row, cols, out);
  }
  return false;
}

// At a changed cell of a row's closing blanks: erase to the row's end (el),
// or to the screen's end (ed) when the rows below are blank alike and some
// differ, where that is shorter than writing the blanks. 0 when not used,
// 1 for the row, 2 for the screen.
int Renderer::TryErase(const CellGrid& grid, int col, int row, int cols, int rows, std::string& out) {
  const bool screen = blank_below_[row] && dirty_below_[row] && !caps_.ed.empty();
  const std::string& erase = screen ? caps_.ed : caps_.el;
  if (erase.empty()) return 0;
  int changed = 0;
  for (int c = col; c < cols; ++c) changed += Changed(grid, c, row) ? 1 : 0;
  if (!screen && changed <= static_cast<int>(erase.size())) return 0;
  MoveTo(col, row, out);
  SetBackground(grid.at(col, row).attr, out);
  out += erase;
  const Cell blank{' ', static_cast<uint8_t>(cur_attr_)};
  Remember(blank, col, row, cols - col);
  for (int r = row + 1; screen && r < rows; ++r) Remember(blank, 0, r, cols);
  return screen ? 2 : 1;
}

// Draw the changed cells from col on that look alike: with one repeat (rep)
// or erase of n cells (ech) where that is shorter, else one by one. Returns
// how many cells were done.
int Renderer::DrawRun(const CellGrid& grid, int col, int row, int cols, std::string& out) {
  const Cell& cell = grid.at(col, row);
  int n = 1;
  while (col + n < cols && Changed(grid, col + n, row) && LooksSame(grid.at(col + n, row), cell)) ++n;
  MoveTo(col, row, out);
  const Glyph& g = GlyphOf(cell);
  if (n > 1 && IsBlank(cell.ch) && can_erase_ && ech_.Has()) {
    // The cursor stays put, so the next change costs a move of about cuf's length.
    const int cost = Len(ech_.Get(n)) + std::min(Len(cuf_.Get(n)), Len(cup_.Get(row, col)));
    if (cost < n) {
      SetBackground(cell.attr, out);
      out += ech_.Get(n);
      Remember(Cell{' ', static_cast<uint8_t>(cur_attr_)}, col, row, n);
      return n;
    }
  }
  if (n > 2 && rep_.Has() && !g.acs && g.len == 1 && static_cast<uint8_t>(g.bytes[0]) < 0x80) {
    const std::string_view rep = rep_.Get(0, n);  // the character, then n - 1 repeats
    if (g.len + static_cast<int>(rep.size()) - 1 < n * g.len) {
      DrawCell(cell, col, row, out);
      out += rep.substr(1);
      Remember(cell, col, row, n);
      Advance(col + n, row);
      return n;
    }
  }
  // A run is drawn cell by cell. A single cell is plain text: go on while
  // the cells differ, up to the row's closing blanks and to the start of the
  // next run of one glyph, where the choices above are made again.
  int c = col + n;
  if (n == 1) {
    const int stop = can_erase_ ? std::min(tail_[row], cols) : cols;
    while (c < stop && Changed(grid, c, row) && !(c + 1 < cols && grid.at(c + 1, row) == grid.at(c, row))) ++c;
  }
  DrawText(grid, col, c, row, out);
  return c - col;
}

// Draw the cells from one column up to another, the cursor at the first:
// the glyphs gathered in a buffer and sent between colour and set changes,
// the cells remembered at once.
void Renderer::DrawText(const CellGrid& grid, int from, int to, int row, std::string& out) {
  if (from >= to) return;
  char buf[kScreenCols * sizeof(Glyph::bytes)];
  size_t len = 0;
  for (int c = from; c < to; ++c) {
    const Cell& cell = grid.at(c, row);
    const Glyph& g = GlyphOf(cell);
    if (!LooksRightInForce(cell) || g.acs != acs_on_) {
      out.append(buf, len);
      len = 0;
      if (IsBlank(cell.ch))
        SetBackground(cell.attr, out);
      else
        SetAttr(cell.attr, out);
      SetAcs(g.acs, out);
    }
    std::memcpy(buf + len, g.bytes, sizeof g.bytes);
    len += g.len;
  }
  out.append(buf, len);
  std::copy(&grid.at(from, row), &grid.at(to - 1, row) + 1, &shown_.at(from, row));
  std::fill(known_[row] + from, known_[row] + to, true);
  Advance(to, row);
}

// Whether the cell drawn in the attributes in force looks as it should: a
// blank needs only the background (and without colours, nothing).
bool Renderer::LooksRightInForce(const Cell& cell) const {
  if (cell.attr == cur_attr_) return true;
  if (!IsBlank(cell.ch) || cur_attr_ < 0) return false;
  return caps_.colors < 8 || AttrBg(cell.attr) == AttrBg(static_cast<uint8_t>(cur_attr_));
}

// Draw one cell at the cursor and remember it; a blank needs only its background.
void Renderer::DrawCell(const Cell& cell, int col, int row, std::string& out) {
  if (IsBlank(cell.ch))
    SetBackground(cell.attr, out);
  else
    SetAttr(cell.attr, out);
  const Glyph& g = GlyphOf(cell);
  SetAcs(g.acs, out);
  out.append(g.bytes, g.len);
  Remember(cell, col, row, 1);
  Advance(col + 1, row);
}

// Note count cells from col as showing cell.
void Renderer::Remember(const Cell& cell, int col, int row, int count) {
  for (int c = col; c < col + count; ++c) {
    shown_.at(c, row) = cell;
    known_[row][c] = true;
  }
}

// The cursor after writing up to col. It is unknown after a row's last
// column: terminals differ in where they leave it there.
void Renderer::Advance(int col, int row) {
  cur_col_ = col;
  cur_row_ = row;
  if (cur_col_ >= term_cols_) cur_col_ = cur_row_ = -1;
}

// How a byte of a code page is drawn: its Unicode glyph in a UTF-8 locale,
// otherwise as the code page 437 byte of the same glyph would be, or '?'
// for a glyph code page 437 lacks. Never a control byte.
Renderer::Glyph Renderer::MakeGlyph(const CodePage& page, uint8_t byte) const {
  if (caps_.utf8) {
    Glyph g;
    const Utf8Glyph& utf8 = page.utf8[byte];
    std::copy_n(utf8.bytes, utf8.size, g.bytes);
    g.len = utf8.size;
    return g;
  }
  if (&page == &CodePage437()) return MakeCp437Glyph(byte);
  const std::optional<uint8_t> same = EncodeChar(CodePage437(), page.glyphs[byte]);
  if (same) return MakeCp437Glyph(*same);
  Glyph g;
  g.bytes[0] = '?';
  g.len = 1;
  return g;
}

// A code page 437 byte outside a UTF-8 locale: ASCII, the alternate
// character set for lines, an ASCII stand-in, or '?'.
Renderer::Glyph Renderer::MakeCp437Glyph(uint8_t byte) const {
  Glyph g;
  auto one = [&g](char ch, bool acs) {
    g.bytes[0] = ch;
    g.len = 1;
    g.acs = acs;
    return g;
  };
  if (byte >= 0x20 && byte < 0x7F) return one(static_cast<char>(byte), false);
  if (byte == 0x00 || byte == 0xFF) return one(' ', false);
  const char letter = AcsLetter(byte);
  if (letter && !caps_.smacs.empty() && !caps_.rmacs.empty())
    for (size_t i = 0; i + 1 < caps_.acsc.size(); i += 2)
      if (caps_.acsc[i] == letter && caps_.acsc[i + 1] >= 0x20 && caps_.acsc[i + 1] < 0x7F)
        return one(caps_.acsc[i + 1], true);
  return one(letter ? AsciiFor(letter) : '?', false);
}

// Take the cursor to (col, row) by the shortest bytes: cup or home, or from
// where it is (known) along the row, first up or down, or from a carriage return.
void Renderer::MoveTo(int col, int row, std::string& out) {
  if (cur_col_ == col && cur_row_ == row) return;
  // A gap of one or two cells rewritten in one byte each: no other move is shorter.
  if (cur_row_ == row && col > cur_col_ && col - cur_col_ <= 2 &&
      RewriteLength(cur_col_, col, row, 3) == col - cur_col_) {
    EmitAlong(Plan{Step::Rewrite, col - cur_col_}, cur_col_, col, row, out);
    cur_col_ = col;
    return;
  }
  enum { kCup, kHome, kFromHere, kFromCr } how = kCup;
  const std::string_view cup = cup_.Get(row, col);
  int best = Len(cup);
  if (col == 0 && row == 0 && Len(caps_.home) < best) {
    best = Len(caps_.home);
    how = kHome;
  }
  Plan along, down, along_cr;
  if (cur_row_ >= 0) {
    down = Vertical(cur_row_, row);
    along = Along(cur_col_, col, row);
    if (down.len + along.len < best) {
      best = down.len + along.len;
      how = kFromHere;
    }
    along_cr = Along(0, col, row);
    if (Len(caps_.cr) + down.len + along_cr.len < best) how = kFromCr;
  }
  if (how == kCup) out += cup;
  if (how == kHome) out += caps_.home;
  if (how == kFromCr) out += caps_.cr;
  if (how == kFromHere || how == kFromCr) {
    const int from_col = how == kFromCr ? 0 : cur_col_;
    EmitVertical(down, cur_row_, row, out);
    EmitAlong(how == kFromCr ? along_cr : along, from_col, col, row, out);
  }
  const bool moved = how != kCup || !cup.empty();
  cur_col_ = moved ? col : -1;
  cur_row_ = moved ? row : -1;
}

// The shortest way from column from to column to on a row the cursor is on:
// cuf1s, cuf, the cells in between written again, backspaces, cub or hpa.
Renderer::Plan Renderer::Along(int from, int to, int row) const {
  Plan best;
  auto consider = [&best](Step step, int len) {
    if (len < best.len) best = Plan{step, len};
  };
  if (from == to) return Plan{Step::None, 0};
  const int k = std::abs(to - from);
  if (to > from) {
    if (!caps_.cuf1.empty()) consider(Step::Cuf1, k * Len(caps_.cuf1));
    consider(Step::Cuf, Len(cuf_.Get(k)));
    consider(Step::Rewrite, RewriteLength(from, to, row, best.len));
  } else {
    if (!caps_.cub1.empty()) consider(Step::Cub1, k * Len(caps_.cub1));
    consider(Step::Cub, Len(cub_.Get(k)));
  }
  consider(Step::Hpa, Len(hpa_.Get(to)));
  return best;
}

// Bytes needed to step over cells by writing them again, or kFar when one of
// them is unknown, would look different in the colours in force, needs the
// other character set, or the total reaches limit.
int Renderer::RewriteLength(int from, int to, int row, int limit) const {
  if (cur_attr_ < 0) return kFar;
  const auto attr = static_cast<uint8_t>(cur_attr_);
  int len = 0;
  for (int c = from; c < to; ++c) {
    const Cell& cell = shown_.at(c, row);
    const Glyph& g = GlyphOf(cell);
    if (!known_[row][c] || g.acs != acs_on_ || !LooksSame(cell, Cell{cell.ch, attr, cell.board})) return kFar;
    len += g.len;
    if (len >= limit) return kFar;
  }
  return len;
}

// Send a plan made by Along.
void Renderer::EmitAlong(const Plan& plan, int from, int to, int row, std::string& out) const {
  const int k = std::abs(to - from);
  switch (plan.step) {
    case Step::Rewrite:
      for (int c = from; c < to; ++c) {
        const Glyph& g = GlyphOf(shown_.at(c, row));
        out.append(g.bytes, g.len);
      }
      break;
    case Step::Cuf1:
      for (int i = 0; i < k; ++i) out += caps_.cuf1;
      break;
    case Step::Cuf: out += cuf_.Get(k); break;
    case Step::Cub1:
      for (int i = 0; i < k; ++i) out += caps_.cub1;
      break;
    case Step::Cub: out += cub_.Get(k); break;
    case Step::Hpa: out += hpa_.Get(to); break;
    default: break;
  }
}

// The shortest way from row from to row to in the same column: line feeds
// (cud1), cud, cuu1s, cuu or vpa. Never past the last row, so never a scroll.
Renderer::Plan Renderer::Vertical(int from, int to) const {
  Plan best;
  auto consider = [&best](Step step, int len) {
    if (len < best.len) best = Plan{step, len};
  };
  if (from == to) return Plan{Step::None, 0};
  const int k = std::abs(to - from);
  if (to > from) {
    if (!caps_.cud1.empty()) consider(Step::Down1, k * Len(caps_.cud1));
    consider(Step::Down, Len(cud_.Get(k)));
  } else {
    if (!caps_.cuu1.empty()) consider(Step::Up1, k * Len(caps_.cuu1));
    consider(Step::Up, Len(cuu_.Get(k)));
  }
  consider(Step::Vpa, Len(vpa_.Get(to)));
  return best;
}

// Send a plan made by Vertical.
void Renderer::EmitVertical(const Plan& plan, int from, int to, std::string& out) const {
  const int k = std::abs(to - from);
  switch (plan.step) {
    case Step::Down1:
      for (int i = 0; i < k; ++i) out += caps_.cud1;
      break;
    case Step::Down: out += cud_.Get(k); break;
    case Step::Up1:
      for (int i = 0; i < k; ++i) out += caps_.cuu1;
      break;
    case Step::Up: out += cuu_.Get(k); break;
    case Step::Vpa: out += vpa_.Get(to); break;
    default: break;
  }
}

// Put the cursor where the console wants it, within the terminal.
void Renderer::Place(std::string& out) {
  if (term_cols_ <= 0 || term_rows_ <= 0) return;
  MoveTo(std::clamp(last_col_, 0, term_cols_ - 1), std::clamp(last_row_, 0, term_rows_ - 1), out);
}

// Reset the attributes, show the cursor and put it where the console has it.
std::string Renderer::Leave() {
  std::string out;
  ResetSgr(out);
  out += caps_.cnorm;
  out += caps_.rmkx;
  Place(out);
  return out;
}

// Bring the terminal's colours (and bold, on an 8-colour terminal) to attr.
void Renderer::SetAttr(uint8_t attr, std::string& out) {
  if (attr == cur_attr_) return;
  if (caps_.colors < 16) SetBoldFor(AttrFg(attr), out);
  if (caps_.colors >= 8) {
    // With 8 colours the bright half is sent as its dark colour (and bold).
    auto sent_fg = [this](uint8_t a) { return caps_.colors < 16 ? AttrFg(a) & 7 : AttrFg(a); };
    const bool known = cur_attr_ >= 0;
    const auto old = static_cast<uint8_t>(known ? cur_attr_ : 0);
    if (!known || sent_fg(old) != sent_fg(attr)) out += setaf_.Get(AnsiColour(sent_fg(attr)));
    if (!known || AttrBg(old) != AttrBg(attr)) out += setab_.Get(AnsiColour(AttrBg(attr)));
  }
  cur_attr_ = attr;
}

// Bring only the background to that of attr, for blanks and erases: the text
// colour in force stays, as it does not show.
void Renderer::SetBackground(uint8_t attr, std::string& out) {
  if (cur_attr_ >= 0 && (caps_.colors < 8 || AttrBg(static_cast<uint8_t>(cur_attr_)) == AttrBg(attr))) return;
  const int fg = cur_attr_ >= 0 ? AttrFg(static_cast<uint8_t>(cur_attr_)) : AttrFg(attr);
  SetAttr(MakeAttr(fg, AttrBg(attr)), out);
}

// Without 16 colours the bright half is bold. Bold only ends with sgr0, which
// drops the colours too, so SetAttr then sends both again.
void Renderer::SetBoldFor(int fg, std::string& out) {
  const bool bright = fg >= 8;
  bool bold = cur_attr_ >= 0 && AttrFg(static_cast<uint8_t>(cur_attr_)) >= 8;
  if (cur_attr_ == kUnknownAttr || (bold && !bright)) {
    ResetSgr(out);
    bold = false;
  }
  if (bright && !bold) out += caps_.bold;
}

// Switch the alternate character set on or off if it is not so already.
void Renderer::SetAcs(bool on, std::string& out) {
  if (on == acs_on_) return;
  out += on ? caps_.smacs : caps_.rmacs;
  acs_on_ = on;
}

// sgr0, leaving the alternate character set first: not every sgr0 does.
void Renderer::ResetSgr(std::string& out) {
  SetAcs(false, out);
  out += caps_.sgr0;
  cur_attr_ = kResetAttr;
}
