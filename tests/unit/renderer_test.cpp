// The renderer against fixed xterm capability strings: exact bytes for small
// changes, and a tiny xterm model that replays the output to check that what
// the terminal would show is the grid, on any size of terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/renderer.h"

namespace {

// xterm-256color as terminfo describes it.
TermCaps Xterm256() {
  TermCaps c;
  c.cup = "\x1b[%i%p1%d;%p2%dH";
  c.clear = "\x1b[H\x1b[2J";
  c.sgr0 = "\x1b(B\x1b[m";
  c.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  c.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  c.bold = "\x1b[1m";
  c.civis = "\x1b[?25l";
  c.cnorm = "\x1b[?12l\x1b[?25h";
  c.bel = "\a";
  c.smacs = "\x1b(0";
  c.rmacs = "\x1b(B";
  c.acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  c.cr = "\r";
  c.cuf1 = "\x1b[C";
  c.home = "\x1b[H";
  c.colors = 256;
  c.bce = true;
  c.utf8 = true;
  return c;
}

// Plain xterm: 8 colours.
TermCaps Xterm8() {
  TermCaps c = Xterm256();
  c.setaf = "\x1b[3%p1%dm";
  c.setab = "\x1b[4%p1%dm";
  c.colors = 8;
  return c;
}

// Write text into a grid at 0-based (col, row) in one attribute.
void Put(CellGrid& g, int col, int row, std::string_view text, uint8_t attr = 0x07) {
  for (char ch : text) g.at(col++, row) = Cell{static_cast<uint8_t>(ch), attr};
}

// A renderer that has cleared the terminal and shown a blank grid, cursor home.
Renderer ClearedRenderer(TermCaps caps) {
  Renderer r(std::move(caps));
  r.Clear();
  r.Update(CellGrid{}, 0, 0);
  return r;
}

// Enough of xterm to replay the renderer's output: cup, home, clear, cuf1,
// CR, SGR colours and bold, the line-drawing set, UTF-8 text. Anything else,
// and any write that would wrap or scroll, is recorded as a fault.
struct MiniXterm {
  struct Shown {
    char32_t glyph = U'#';  // never written since power-on
    int fg = -1, bg = -1;   // -1: the terminal's default
    bool bold = false;
    bool operator==(const Shown&) const = default;
  };
  int w, h;
  bool bce;
  std::vector<Shown> cells;
  int x = 0, y = 0;
  bool pending_wrap = false;
  Shown pen{U' ', -1, -1, false};
  int moves = 0;
  std::vector<std::string> faults;

  MiniXterm(int cols, int rows, bool with_bce = true)
      : w(cols), h(rows), bce(with_bce), cells(static_cast<size_t>(cols * rows)) {}
  Shown& at(int c, int r) { return cells[static_cast<size_t>(r * w + c)]; }

  void Feed(const std::string& s) {
    for (size_t i = 0; i < s.size();) i = Step(s, i);
  }
  size_t Step(const std::string& s, size_t i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b == 0x1b) return Escape(s, i + 1);
    if (b == '\r') {
      x = 0;
      pending_wrap = false;
      return i + 1;
    }
    if (b < 0x20 || b == 0x7f) {
      faults.push_back("control byte " + std::to_string(b));
      return i + 1;
    }
    size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : b & (0x3F >> (len - 1));
    for (size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    Print(cp);
    return i + len;
  }
  void Print(char32_t cp) {
    if (pending_wrap || y >= h) {
      faults.push_back("write past the right margin");
      return;
    }
    Shown cell = pen;
    cell.glyph = cp;
    at(x, y) = cell;
    if (++x == w) {
      x = w - 1;
      pending_wrap = true;
    }
  }
  size_t Escape(const std::string& s, size_t i) {
    if (s[i] == '(') return i + 2;  // the line-drawing set: not modelled, UTF-8 is used here
    if (s[i] != '[') {
      faults.push_back("unknown escape");
      return i + 1;
    }
    std::vector<int> params{0};
    size_t j = i + 1;
    if (s[j] == '?') ++j;
    for (; std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';'; ++j)
      if (s[j] == ';') params.push_back(0);
      else params.back() = params.back() * 10 + (s[j] - '0');
    Csi(s[j], params);
    return j + 1;
  }
  void Csi(char final, const std::vector<int>& p) {
    if (final == 'H') {
      y = std::max(p[0], 1) - 1;
      x = p.size() > 1 ? std::max(p[1], 1) - 1 : 0;
      if (x >= w || y >= h) faults.push_back("cursor moved off the terminal");
      pending_wrap = false;
      ++moves;
    } else if (final == 'J') {
      for (Shown& c : cells) c = Shown{U' ', -1, bce ? pen.bg : -1, false};
    } else if (final == 'C') {
      x = std::min(x + 1, w - 1);
    } else if (final == 'm') {
      for (int v : p) Sgr(v);
    } else if (final != 'h' && final != 'l') {
      faults.push_back(std::string("unknown CSI ") + final);
    }
  }
  void Sgr(int v) {
    if (v == 0) pen = Shown{U' ', -1, -1, false};
    else if (v == 1) pen.bold = true;
    else if (v >= 30 && v <= 37) pen.fg = v - 30;
    else if (v >= 40 && v <= 47) pen.bg = v - 40;
    else if (v >= 90 && v <= 97) pen.fg = v - 90 + 8;
    else if (v >= 100 && v <= 107) pen.bg = v - 100 + 8;
    else faults.push_back("unknown SGR " + std::to_string(v));
  }
};

// The terminal colour index of a PC colour.
int Ansi(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] + (pc & 8);
}

// What the terminal should show for a model cell.
MiniXterm::Shown Expected(const Cell& cell, int colors) {
  const int fg = AttrFg(cell.attr);
  if (colors >= 16) return {Cp437ToUnicode(cell.ch), Ansi(fg), Ansi(AttrBg(cell.attr)), false};
  return {Cp437ToUnicode(cell.ch), Ansi(fg & 7), Ansi(AttrBg(cell.attr)), fg >= 8};
}

// Whether two cells look the same: a blank shows its background only.
bool SameLook(const MiniXterm::Shown& a, const MiniXterm::Shown& b) {
  if (a.glyph != b.glyph || a.bg != b.bg) return false;
  return a.glyph == U' ' || (a.fg == b.fg && a.bold == b.bold);
}

// Check the part of the grid that fits, and blanks beyond it.
void ExpectShows(MiniXterm& t, const CellGrid& g, int colors, int col, int row) {
  ASSERT_TRUE(t.faults.empty()) << t.faults.front();
  for (int r = 0; r < t.h; ++r)
    for (int c = 0; c < t.w; ++c) {
      if (c < kScreenCols && r < kScreenRows)
        ASSERT_TRUE(SameLook(t.at(c, r), Expected(g.at(c, r), colors))) << "cell " << c << "," << r;
      else
        ASSERT_EQ(t.at(c, r).glyph, U' ') << "outside cell " << c << "," << r;
    }
  EXPECT_EQ(t.x, std::min(col, t.w - 1));
  EXPECT_EQ(t.y, std::min(row, t.h - 1));
}

// A grid of random bytes and attributes, in runs as screens have them.
CellGrid RandomGrid(std::mt19937& rng) {
  CellGrid g;
  uint8_t attr = 0x07;
  for (Cell& cell : g.cells) {
    if (rng() % 9 == 0) attr = rng() % 2 ? 0x07 : static_cast<uint8_t>(rng() & 0x7F);
    cell = Cell{static_cast<uint8_t>(rng() % 3 == 0 ? ' ' : rng() & 0xFF), attr};
  }
  return g;
}

// Change a few runs of cells, as a console write would.
void Scribble(CellGrid& g, std::mt19937& rng) {
  for (int n = static_cast<int>(rng() % 6); n >= 0; --n) {
    const auto attr = static_cast<uint8_t>(rng() & 0x7F);
    size_t at = rng() % g.cells.size();
    for (size_t len = rng() % 30; len > 0 && at < g.cells.size(); --len, ++at)
      g.cells[at] = Cell{static_cast<uint8_t>(rng() & 0xFF), rng() % 4 ? g.cells[at].attr : attr};
  }
}

struct FrameCase {
  const char* name;
  std::vector<std::pair<int, int>> cells;  // (col, row) of single changes
  std::string text;                        // one character per change
  uint8_t attr;
  int col, row;  // the cursor afterwards
  std::string expected;
};

// Exact bytes for small changes to a cleared 80x25 xterm-256color screen.
TEST(Renderer, SmallChangesProduceMinimalBytes) {
  const std::vector<FrameCase> cases = {
      {"unchanged, cursor stays", {}, "", 0x07, 0, 0, ""},
      {"unchanged, cursor moves far", {}, "", 0x07, 40, 3, "\x1b[4;41H"},
      {"unchanged, cursor a few cells on", {}, "", 0x07, 3, 0, "   "},
      {"one cell", {{10, 2}}, "X", 0x07, 0, 0, "\x1b[3;11HX\x1b[H"},
      {"one cell in a new colour", {{10, 2}}, "X", MakeAttr(14, 1), 11, 2, "\x1b[3;11H\x1b[93m\x1b[44mX"},
      {"gap of same colour is rewritten", {{10, 2}, {13, 2}}, "XY", 0x07, 14, 2, "\x1b[3;11HX  Y"},
      {"blank gap is rewritten in another text colour",
       {{10, 2}, {13, 2}},
       "XY",
       MakeAttr(15, 0),
       14,
       2,
       "\x1b[3;11H\x1b[97mX  Y"},
      {"gap of other background is stepped over",
       {{10, 2}, {13, 2}},
       "XY",
       MakeAttr(15, 1),
       14,
       2,
       "\x1b[3;11H\x1b[97m\x1b[44mX\x1b[C\x1b[CY"},
      {"blanks in another text colour look the same", {{10, 2}, {11, 2}}, "  ", MakeAttr(11, 0), 0, 0, ""},
      {"next row starts with a move", {{79, 0}, {0, 1}}, "XY", 0x07, 1, 1, "\x1b[1;80HX\x1b[2;1HY"},
      {"rewrite a gap, then back by CR", {{5, 4}, {0, 4}}, "XY", 0x07, 1, 4, "\x1b[5;1HY    X\rY"},
  };
  for (const FrameCase& fc : cases) {
    Renderer r = ClearedRenderer(Xterm256());
    CellGrid g;
    for (size_t i = 0; i < fc.cells.size(); ++i)
      Put(g, fc.cells[i].first, fc.cells[i].second, fc.text.substr(i, 1), fc.attr);
    EXPECT_EQ(r.Update(g, fc.col, fc.row), fc.expected) << fc.name;
  }
}

// A frame drawn once is not sent again; only the cursor may move.
TEST(Renderer, SecondUpdateOfSameFrameSendsNothing) {
  Renderer r = ClearedRenderer(Xterm256());
  CellGrid g;
  Put(g, 0, 6, "   - QMPARCEL Menu - ", MakeAttr(9, 7));
  EXPECT_FALSE(r.Update(g, 5, 7).empty());
  EXPECT_EQ(r.Update(g, 5, 7), "");
  EXPECT_EQ(r.Update(g, 0, 7), "\r");
}

// A run of text in one colour changes the colour once, before its first cell.
TEST(Renderer, RowOfOneColourSetsItOnce) {
  Renderer r = ClearedRenderer(Xterm256());
  CellGrid g;
  Put(g, 0, 4, "Hello, world", MakeAttr(11, 1));
  EXPECT_EQ(r.Update(g, 0, 0), "\x1b[5;1H\x1b[96m\x1b[44mHello, world\x1b[H");
}

// With 8 colours the bright half is bold, and only sgr0 ends bold.
TEST(Renderer, EightColoursDrawBrightAsBold) {
  Renderer r = ClearedRenderer(Xterm8());
  CellGrid g;
  Put(g, 0, 0, "A", MakeAttr(11, 0));
  Put(g, 1, 0, "B", MakeAttr(14, 0));
  Put(g, 2, 0, "C", MakeAttr(3, 1));
  EXPECT_EQ(r.Update(g, 3, 0), "\x1b[1m\x1b[36mA\x1b[33mB\x1b(B\x1b[m\x1b[36m\x1b[44mC");
}

// Outside a UTF-8 locale: ASCII as is, lines through the alternate set, the
// rest '?'; without an alternate set the lines become + - |.
TEST(Renderer, NonUtf8LocaleFallsBackToLineDrawingSet) {
  const std::string text = "\xC9\xCD" "A\x82\xBA";
  TermCaps caps = Xterm256();
  caps.utf8 = false;
  Renderer r = ClearedRenderer(caps);
  CellGrid g;
  Put(g, 0, 0, text);
  EXPECT_EQ(r.Update(g, 5, 0), "\x1b(0lq\x1b(BA?\x1b(0x");
  EXPECT_EQ(r.Leave(), "\x1b(B\x1b(B\x1b[m\x1b[?12l\x1b[?25h");

  // A blank between two lines is stepped over, not written in the line set.
  Renderer gap = ClearedRenderer(caps);
  CellGrid lines;
  Put(lines, 0, 0, "\xC4 \xC4");
  EXPECT_EQ(gap.Update(lines, 3, 0), "\x1b(0q\x1b[Cq");

  caps.smacs = caps.rmacs = caps.acsc = "";
  Renderer plain = ClearedRenderer(caps);
  EXPECT_EQ(plain.Update(g, 5, 0), "+-A?|");
}

// No byte of the model, whatever a file held, reaches the terminal as a
// control character: ESC (0x1B) is drawn as its arrow glyph.
TEST(Renderer, EveryByteIsDrawnAsAGlyph) {
  for (bool utf8 : {true, false}) {
    TermCaps caps = Xterm256();
    caps.utf8 = utf8;
    for (int b = 0; b < 256; ++b) {
      Renderer r = ClearedRenderer(caps);
      CellGrid g;
      g.at(0, 0).ch = static_cast<uint8_t>(b);
      std::string out = r.Update(g, 1, 0);
      for (const std::string& seq : {caps.smacs, caps.rmacs})
        for (size_t at; !seq.empty() && (at = out.find(seq)) != std::string::npos;) out.erase(at, seq.size());
      for (char ch : out)
        EXPECT_TRUE(static_cast<uint8_t>(ch) >= 0x20 && ch != 0x7F) << "byte " << b << " utf8 " << utf8;
    }
  }
  Renderer r = ClearedRenderer(Xterm256());
  CellGrid g;
  g.at(0, 0).ch = 0x1B;
  EXPECT_EQ(r.Update(g, 1, 0), "\u2190");
}

// Random sequences of frames, replayed on the xterm model, always show the
// grid and the cursor, with 256 and with 8 colours, with and without bce.
TEST(Renderer, RandomFramesReplayExactly) {
  TermCaps no_bce = Xterm256();
  no_bce.bce = false;
  for (const TermCaps& caps : {Xterm256(), Xterm8(), no_bce}) {
    std::mt19937 rng(42);
    Renderer r(caps);
    MiniXterm t(kScreenCols, kScreenRows, caps.bce);
    t.Feed(r.Clear());
    CellGrid g = RandomGrid(rng);
    for (int frame = 0; frame < 200; ++frame) {
      const int col = static_cast<int>(rng() % kScreenCols), row = static_cast<int>(rng() % kScreenRows);
      t.Feed(r.Update(g, col, row));
      ExpectShows(t, g, caps.colors, col, row);
      if (HasFatalFailure()) return;
      Scribble(g, rng);
    }
  }
}

// A full first frame of text needs one cursor move per row, not per cell.
TEST(Renderer, FullFrameMovesOncePerRow) {
  std::mt19937 rng(7);
  Renderer r(Xterm256());
  MiniXterm t(kScreenCols, kScreenRows);
  t.Feed(r.Clear());
  CellGrid g;
  for (Cell& cell : g.cells) cell = Cell{static_cast<uint8_t>('A' + rng() % 26), 0x1E};
  t.Feed(r.Update(g, 0, 24));
  ExpectShows(t, g, 256, 0, 24);
  EXPECT_LE(t.moves, kScreenRows + 1);
}

// On a smaller terminal only what fits is drawn, never past its edges; after
// a resize to a larger one the whole grid is drawn again in its top-left corner.
TEST(Renderer, ResizeClipsAndRedraws) {
  std::mt19937 rng(3);
  const CellGrid g = RandomGrid(rng);
  Renderer r(Xterm256());
  MiniXterm small(40, 10);
  r.Resize(40, 10);
  small.Feed(r.Clear() + r.Update(g, 60, 20));
  ExpectShows(small, g, 256, 60, 20);

  MiniXterm large(100, 30);
  r.Resize(100, 30);
  large.Feed(r.Clear() + r.Update(g, 60, 20));
  ExpectShows(large, g, 256, 60, 20);
}

// Leaving resets the colours, shows the cursor and puts it where the console
// had it, even when the terminal's cursor was lost meanwhile.
TEST(Renderer, LeaveRestoresAndPlacesCursor) {
  Renderer r = ClearedRenderer(Xterm256());
  CellGrid g;
  Put(g, 0, 0, "x", MakeAttr(12, 0));
  r.Update(g, 4, 9);
  EXPECT_EQ(r.Leave(), "\x1b(B\x1b[m\x1b[?12l\x1b[?25h");
  r.Resize(80, 25);
  EXPECT_EQ(r.Leave(), "\x1b(B\x1b[m\x1b[?12l\x1b[?25h\x1b[10;5H");
}

}  // namespace
