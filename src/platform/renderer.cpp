// Brings the terminal up to date with the cell model: only cells that differ
// from the kept copy are sent, with the cheapest cursor move and colour
// change each, and every byte from the model goes out as a glyph.
#include "platform/renderer.h"

#include <term.h>

#include <algorithm>

#include "platform/cp437.h"

namespace {

constexpr int kUnknownAttr = -1;  // nothing is known about the attributes in force
constexpr int kResetAttr = -2;    // just after sgr0: no bold, colours not set

// The terminal's colour number for a PC colour (the PC swaps red and blue).
int AnsiColour(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] + (pc & 8);
}

// A capability with its parameters filled in; empty when the terminal lacks it.
std::string Param(const std::string& cap, int a, int b = 0) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

// Whether two cells look alike on the terminal: a blank shows only its background.
bool LooksSame(const Cell& a, const Cell& b) {
  auto blank = [](uint8_t ch) { return ch == ' ' || ch == 0; };
  if (blank(a.ch) && blank(b.ch)) return AttrBg(a.attr) == AttrBg(b.attr);
  return a == b;
}

// The VT100 alternate-set letter standing for a byte's line or block glyph,
// or 0 when it has none. Double and mixed lines share the single-line shapes.
char AcsLetter(uint8_t byte) {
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
}

// A plain ASCII stand-in for an alternate-set letter.
char AsciiFor(char letter) {
  if (letter == 'q') return '-';
  if (letter == 'x') return '|';
  if (std::string_view("lkmjtuvwn").find(letter) != std::string_view::npos) return '+';
  return '?';
}

}  // namespace

// Start with a terminal of the model's size whose contents are unknown.
Renderer::Renderer(TermCaps caps) : caps_(std::move(caps)) {}

// Take a new terminal size; nothing on it is known any more.
void Renderer::Resize(int cols, int rows) {
  term_cols_ = std::max(cols, 0);
  term_rows_ = std::max(rows, 0);
  MarkAll(false);
  cur_col_ = cur_row_ = -1;
}

// Mark every cell of the kept copy as known blank or as unknown.
void Renderer::MarkAll(bool known) {
  for (auto& row : known_) std::fill(std::begin(row), std::end(row), known);
  if (known) shown_.cells.fill(Cell{' ', 0x07});
}

// Keypad transmit mode, so the key capabilities apply, and the alternate set enabled.
std::string Renderer::Enter() const { return caps_.smkx + caps_.enacs; }

// Reset the attributes, set 7 on 0 and clear; with bce the blanks are known.
std::string Renderer::Clear() {
  std::string out;
  ResetSgr(out);
  SetAttr(0x07, out);
  out += caps_.clear;
  const bool cleared = !caps_.clear.empty();
  MarkAll(cleared && caps_.bce);
  cur_col_ = cur_row_ = cleared ? 0 : -1;
  return out;
}

// Send every cell that fits on the terminal and looks different, then place
// the cursor.
std::string Renderer::Update(const CellGrid& grid, int col, int row) {
  std::string out;
  const int rows = std::min(term_rows_, kScreenRows);
  const int cols = std::min(term_cols_, kScreenCols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const Cell& cell = grid.at(c, r);
      if (!known_[r][c] || !LooksSame(shown_.at(c, r), cell)) Draw(c, r, cell, out);
    }
  last_col_ = col;
  last_row_ = row;
  if (term_cols_ > 0 && term_rows_ > 0) {
    const int c = std::clamp(col, 0, term_cols_ - 1), r = std::clamp(row, 0, term_rows_ - 1);
    out += MoveBytes(c, r);
    cur_col_ = c;
    cur_row_ = r;
  }
  return out;
}

// Reset the attributes, show the cursor and put it where the console has it.
std::string Renderer::Leave() {
  std::string out;
  ResetSgr(out);
  out += caps_.cnorm;
  out += caps_.rmkx;
  if (term_cols_ > 0 && term_rows_ > 0) {
    const int c = std::clamp(last_col_, 0, term_cols_ - 1);
    const int r = std::clamp(last_row_, 0, term_rows_ - 1);
    out += MoveBytes(c, r);
    cur_col_ = c;
    cur_row_ = r;
  }
  return out;
}

// Draw one cell and remember it. The cursor is unknown after a row's last
// column: terminals differ in where they leave it there.
void Renderer::Draw(int col, int row, const Cell& cell, std::string& out) {
  out += MoveBytes(col, row);
  SetAttr(cell.attr, out);
  Glyph glyph = GlyphOf(cell.ch);
  SetAcs(glyph.acs, out);
  out += glyph.bytes;
  shown_.at(col, row) = cell;
  known_[row][col] = true;
  cur_col_ = col + 1;
  cur_row_ = row;
  if (cur_col_ >= term_cols_) cur_col_ = cur_row_ = -1;
}

// How a byte is drawn: its Unicode glyph in a UTF-8 locale, otherwise ASCII,
// the alternate character set for lines, or '?'. Never a control byte.
Renderer::Glyph Renderer::GlyphOf(uint8_t byte) const {
  Glyph g;
  if (caps_.utf8) {
    AppendUtf8(g.bytes, Cp437ToUnicode(byte));
    return g;
  }
  if (byte >= 0x20 && byte < 0x7F) return Glyph{std::string(1, static_cast<char>(byte)), false};
  if (byte == 0x00 || byte == 0xFF) return Glyph{" ", false};
  const char letter = AcsLetter(byte);
  if (letter && !caps_.smacs.empty() && !caps_.rmacs.empty())
    for (size_t i = 0; i + 1 < caps_.acsc.size(); i += 2)
      if (caps_.acsc[i] == letter && caps_.acsc[i + 1] >= 0x20 && caps_.acsc[i + 1] < 0x7F)
        return Glyph{std::string(1, caps_.acsc[i + 1]), true};
  return Glyph{std::string(1, letter ? AsciiFor(letter) : '?'), false};
}

// The shortest bytes that take the cursor from where it is to (col, row):
// none, a carriage return, rewriting the cells in between, cuf1s, home or cup.
std::string Renderer::MoveBytes(int col, int row) const {
  if (cur_col_ == col && cur_row_ == row) return {};
  std::optional<std::string> best;
  auto consider = [&best](std::optional<std::string> s) {
    if (s && (!best || s->size() < best->size())) best = std::move(s);
  };
  if (!caps_.cup.empty()) consider(Param(caps_.cup, row, col));
  if (col == 0 && row == 0 && !caps_.home.empty()) consider(caps_.home);
  if (cur_row_ == row && col > cur_col_) consider(Forward(cur_col_, col, row));
  if (cur_row_ == row && !caps_.cr.empty())
    if (std::optional<std::string> rest = Forward(0, col, row)) consider(caps_.cr + *rest);
  return best.value_or(std::string());
}

// Bytes that step the cursor from column from to column to on a row: the
// cells in between written again (when they look the same in the colours in
// force and need no change of character set), or cuf1s, whichever is shorter.
std::optional<std::string> Renderer::Forward(int from, int to, int row) const {
  std::optional<std::string> text = std::string();
  for (int c = from; c < to && text; ++c) {
    const Cell& cell = shown_.at(c, row);
    const bool same = cur_attr_ >= 0 && LooksSame(cell, Cell{cell.ch, static_cast<uint8_t>(cur_attr_)});
    Glyph g = known_[row][c] && same ? GlyphOf(cell.ch) : Glyph{};
    if (g.bytes.empty() || g.acs != acs_on_) text.reset();
    else *text += g.bytes;
  }
  if (caps_.cuf1.empty()) return text;
  std::string steps;
  for (int c = from; c < to; ++c) steps += caps_.cuf1;
  return text && text->size() <= steps.size() ? text : steps;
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
    if (!known || sent_fg(old) != sent_fg(attr)) out += Param(caps_.setaf, AnsiColour(sent_fg(attr)));
    if (!known || AttrBg(old) != AttrBg(attr)) out += Param(caps_.setab, AnsiColour(AttrBg(attr)));
  }
  cur_attr_ = attr;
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
