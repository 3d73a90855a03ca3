// The renderer against fixed xterm capability strings: exact bytes for small
// changes, and a tiny xterm model that replays the output to check that what
// the terminal would show is the grid, on any size of terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/renderer.h"
#include "platform/terminfo.h"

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
  c.cnorm = "\x1b[?12l\x1b[?25h";
  c.bel = "\a";
  c.smacs = "\x1b(0";
  c.rmacs = "\x1b(B";
  c.acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  c.cr = "\r";
  c.cuf1 = "\x1b[C";
  c.home = "\x1b[H";
  c.el = "\x1b[K";
  c.ed = "\x1b[J";
  c.ech = "\x1b[%p1%dX";
  c.rep = "%p1%c\x1b[%p2%{1}%-%db";
  c.cub1 = "\b";
  c.cud1 = "\n";
  c.cuu1 = "\x1b[A";
  c.cuf = "\x1b[%p1%dC";
  c.cub = "\x1b[%p1%dD";
  c.cud = "\x1b[%p1%dB";
  c.cuu = "\x1b[%p1%dA";
  c.hpa = "\x1b[%i%p1%dG";
  c.vpa = "\x1b[%i%p1%dd";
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

// Enough of a VT100-family terminal to replay the renderer's output: cup,
// home, clear, el, ed, ech, rep, the relative moves (cuf, cub, cud, cuu,
// hpa, vpa and their one-step forms, CR, LF, BS), SGR colours and bold, the
// G0/G1 sets with SO and SI and the line-drawing set, UTF-8 text. Erases take
// the pen's background only with bce. Anything else, padding, and any write
// that would wrap or scroll is recorded as a fault.
struct MiniTerm {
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
  bool g_lines[2] = {false, false};  // G0 and G1 designated as the line-drawing set
  int shift = 0;                     // 1 after SO
  char32_t last = 0;                 // the last glyph written, for rep
  int moves = 0;
  std::vector<std::string> faults;

  MiniTerm(int cols, int rows, bool with_bce = true)
      : w(cols), h(rows), bce(with_bce), cells(static_cast<size_t>(cols * rows)) {}
  Shown& at(int c, int r) { return cells[static_cast<size_t>(r * w + c)]; }

  void Feed(const std::string& s) {
    if (s.find("$<") != std::string::npos) faults.push_back("padding sent");
    for (size_t i = 0; i < s.size();) i = Step(s, i);
  }
  size_t Step(const std::string& s, size_t i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b == 0x1b) return Escape(s, i + 1);
    if (b < 0x20 || b == 0x7f) {
      Control(b);
      return i + 1;
    }
    size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : b & (0x3F >> (len - 1));
    for (size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    if (g_lines[shift] && cp >= 0x5F && cp <= 0x7E) cp = 0xE000 + cp;  // a line-drawing glyph
    Print(cp);
    return i + len;
  }
  void Control(uint8_t b) {
    if (b == '\r')
      x = 0;
    else if (b == '\b')
      x = std::max(x - 1, 0);
    else if (b == '\n' && y + 1 < h)
      ++y;
    else if (b == 0x0e || b == 0x0f)
      shift = b == 0x0e;
    else
      faults.push_back("control byte " + std::to_string(b) + (b == '\n' ? " (scroll)" : ""));
    pending_wrap = false;
  }
  void Print(char32_t cp) {
    if (pending_wrap || y >= h) {
      faults.push_back("write past the right margin");
      return;
    }
    Shown cell = pen;
    cell.glyph = last = cp;
    at(x, y) = cell;
    if (++x == w) {
      x = w - 1;
      pending_wrap = true;
    }
  }
  void Erase(int from, int to) {  // cells from..to-1 of the screen in reading order
    for (int i = from; i < to; ++i) cells[static_cast<size_t>(i)] = Shown{U' ', -1, bce ? pen.bg : -1, false};
  }
  size_t Escape(const std::string& s, size_t i) {
    if (s[i] == '(' || s[i] == ')') {
      g_lines[s[i] == ')'] = s[i + 1] == '0';
      return i + 2;
    }
    if (s[i] == '=' || s[i] == '>') return i + 1;  // keypad modes
    if (s[i] == 'M') {                             // reverse index: up one row, never a scroll here
      if (y == 0) faults.push_back("reverse scroll");
      y = std::max(y - 1, 0);
      pending_wrap = false;
      return i + 1;
    }
    if (s[i] != '[') {
      faults.push_back("unknown escape");
      return i + 1;
    }
    std::vector<int> params{0};
    size_t j = i + 1;
    const bool private_mode = s[j] == '?';
    if (private_mode) ++j;
    for (; std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';'; ++j)
      if (s[j] == ';')
        params.push_back(0);
      else
        params.back() = params.back() * 10 + (s[j] - '0');
    if (private_mode) {
      if (s[j] != 'h' && s[j] != 'l' && s[j] != 'c') faults.push_back("unknown private mode");
    } else {
      Csi(s[j], params);
    }
    return j + 1;
  }
  void Csi(char final, const std::vector<int>& p) {
    const int n = std::max(p[0], 1);
    const bool was_wrapping = pending_wrap;
    pending_wrap = false;
    switch (final) {
      case 'H': Goto(p.size() > 1 ? std::max(p[1], 1) - 1 : 0, n - 1); break;
      case 'J': Erase(p[0] == 2 ? 0 : y * w + x, w * h); break;
      case 'K': Erase(y * w + x, y * w + w); break;
      case 'X': Erase(y * w + x, y * w + std::min(x + n, w)); break;
      case 'C': Goto(x + n, y); break;
      case 'D': Goto(x - n, y); break;
      case 'A': Goto(x, y - n); break;
      case 'B': Goto(x, y + n); break;
      case 'G': Goto(n - 1, y); break;
      case 'd': Goto(x, n - 1); break;
      case 'b':
        pending_wrap = was_wrapping;
        for (int k = 0; k < n; ++k) Print(last);
        break;
      case 'm':
        for (size_t k = 0; k < p.size(); ++k) k = Sgr(p, k);
        break;
      default: faults.push_back(std::string("unknown CSI ") + final);
    }
  }
  void Goto(int col, int row) {
    if (col < 0 || row < 0 || col >= w || row >= h) faults.push_back("cursor moved off the terminal");
    x = std::clamp(col, 0, w - 1);
    y = std::clamp(row, 0, h - 1);
    ++moves;
  }
  size_t Sgr(const std::vector<int>& p, size_t k) {
    const int v = p[k];
    if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
      (v == 38 ? pen.fg : pen.bg) = p[k + 2];
      return k + 2;
    }
    if (v == 0)
      pen = Shown{U' ', -1, -1, false};
    else if (v == 1)
      pen.bold = true;
    else if (v >= 30 && v <= 37)
      pen.fg = v - 30;
    else if (v >= 40 && v <= 47)
      pen.bg = v - 40;
    else if (v >= 90 && v <= 97)
      pen.fg = v - 90 + 8;
    else if (v >= 100 && v <= 107)
      pen.bg = v - 100 + 8;
    else
      faults.push_back("unknown SGR " + std::to_string(v));
    return k;
  }
};

// The terminal colour index of a PC colour.
int Ansi(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] + (pc & 8);
}

// What the terminal should show for a model cell.
MiniTerm::Shown Expected(const Cell& cell, int colors) {
  const int fg = AttrFg(cell.attr);
  if (colors < 8) return {GlyphOf(CodePage437(), cell.ch), -1, -1, fg >= 8};
  if (colors >= 16) return {GlyphOf(CodePage437(), cell.ch), Ansi(fg), Ansi(AttrBg(cell.attr)), false};
  return {GlyphOf(CodePage437(), cell.ch), Ansi(fg & 7), Ansi(AttrBg(cell.attr)), fg >= 8};
}

// Whether two cells look the same: a blank shows its background only.
bool SameLook(const MiniTerm::Shown& a, const MiniTerm::Shown& b) {
  if (a.glyph != b.glyph || a.bg != b.bg) return false;
  return a.glyph == U' ' || (a.fg == b.fg && a.bold == b.bold);
}

// Check the part of the grid that fits, and blanks beyond it.
void ExpectShows(MiniTerm& t, const CellGrid& g, int colors, int col, int row) {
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

// Change the grid as the console does: runs of new text, runs of one glyph
// (a rule), blanks in the middle of a row, to a row's end, and from a point
// to the screen's end (a cleared window), often in black.
void Scribble(CellGrid& g, std::mt19937& rng) {
  for (int n = static_cast<int>(rng() % 6); n >= 0; --n) {
    const auto attr = static_cast<uint8_t>(rng() % 3 ? rng() & 0x7F : 0x07);
    const auto glyph = static_cast<uint8_t>(rng() & 0xFF);
    size_t at = rng() % g.cells.size();
    const size_t row_end = (at / kScreenCols + 1) * kScreenCols;
    size_t end = std::min(at + rng() % 30, g.cells.size());
    switch (rng() % 5) {
      case 0:
        for (; at < end; ++at)
          g.cells[at] = Cell{static_cast<uint8_t>(rng() & 0xFF), rng() % 4 ? g.cells[at].attr : attr};
        break;
      case 1: std::fill(g.cells.begin() + at, g.cells.begin() + end, Cell{glyph, attr}); break;
      case 2: std::fill(g.cells.begin() + at, g.cells.begin() + end, Cell{' ', attr}); break;
      case 3: std::fill(g.cells.begin() + at, g.cells.begin() + row_end, Cell{' ', attr}); break;
      default: std::fill(g.cells.begin() + at, g.cells.end(), Cell{' ', attr}); break;
    }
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
       "\x1b[3;11H\x1b[97m\x1b[44mX\x1b[2CY"},
      {"blanks in another text colour look the same", {{10, 2}, {11, 2}}, "  ", MakeAttr(11, 0), 0, 0, ""},
      {"next row starts with a move", {{79, 0}, {0, 1}}, "XY", 0x07, 1, 1, "\x1b[79CX\x1b[2;1HY"},
      {"line feeds down, a gap stepped over, then back by CR",
       {{5, 4}, {0, 4}},
       "XY",
       0x07,
       1,
       4,
       "\n\n\n\nY\x1b[4CX\rY"},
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
  EXPECT_EQ(r.Update(g, 0, 0), "\n\n\n\n\x1b[96m\x1b[44mHello, world\x1b[H");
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
  const std::string text =
      "\xC9\xCD"
      "A\x82\xBA";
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

// The board's cells go through the board's code page, the program's own
// through code page 437, in one frame; outside UTF-8 a board byte is drawn
// as the code page 437 byte of the same glyph would be (a line still from
// the alternate set), else '?'. A cell that changes only its code page is
// drawn again.
TEST(Renderer, BoardCellsAreDrawnThroughTheBoardsCodePage) {
  const CodePage& cp866 = *CodePageNumbered(866);
  CellGrid g;
  Put(g, 0, 0, "\x88\xCD");
  for (int c = 2; c < 4; ++c) g.at(c, 0) = Cell{static_cast<uint8_t>(c == 2 ? 0x88 : 0xCD), 0x07, true};
  Renderer utf8(Xterm256(), cp866);
  utf8.Clear();
  EXPECT_EQ(utf8.Update(g, 4, 0), "\u00EA\u2550\u0418\u2550");
  g.at(0, 0).board = true;
  EXPECT_EQ(utf8.Update(g, 4, 0), "\r\u0418\x1b[3C");
  TermCaps caps = Xterm256();
  caps.utf8 = false;
  Renderer plain(caps, cp866);
  plain.Clear();
  EXPECT_EQ(plain.Update(g, 4, 0), "?\x1b(0q\x1b(B?\x1b(0q");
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

// A terminfo entry from the system's database, as the program loads it.
TermCaps Entry(const std::string& name, bool utf8) {
  TermCaps caps;
  TerminfoKeys keys;
  EXPECT_TRUE(LoadTerminfo(name, -1, caps, keys)) << name;
  caps.utf8 = utf8;
  return caps;
}

// The same cells (by look) and cursor on two replays.
void ExpectSameScreen(MiniTerm& got, MiniTerm& want) {
  ASSERT_TRUE(got.faults.empty()) << got.faults.front();
  ASSERT_TRUE(want.faults.empty()) << want.faults.front();
  for (int r = 0; r < got.h; ++r)
    for (int c = 0; c < got.w; ++c) ASSERT_TRUE(SameLook(got.at(c, r), want.at(c, r))) << "cell " << c << "," << r;
  EXPECT_EQ(got.x, want.x);
  EXPECT_EQ(got.y, want.y);
}

// Random pairs of frames on the real entries of the terminals sysops use,
// with bce as the entry says and turned the other way: every update replayed
// on the model shows the new grid and cursor. In a UTF-8 locale the glyphs
// are checked against code page 437 itself; outside it, against the same
// frame drawn afresh on a cleared terminal. The erase and repeat
// capabilities the entry has must all have been used where erases are right.
TEST(Renderer, RandomFramesReplayExactlyOnRealEntries) {
  for (const char* name : {"xterm-256color", "screen-256color", "linux", "vt100", "rxvt-unicode"})
    for (bool flip_bce : {false, true})
      for (bool utf8 : {true, false}) {
        TermCaps caps = Entry(name, utf8);
        caps.bce = caps.bce != flip_bce;
        SCOPED_TRACE(std::string(name) + (caps.bce ? " bce" : " no bce") + (utf8 ? " UTF-8" : " C"));
        std::mt19937 rng(42);
        Renderer r(caps);
        MiniTerm t(kScreenCols, kScreenRows, caps.bce);
        t.Feed(r.Enter() + r.Clear());
        std::string all;
        CellGrid g = RandomGrid(rng);
        for (int frame = 0; frame < 150; ++frame) {
          const int col = static_cast<int>(rng() % kScreenCols), row = static_cast<int>(rng() % kScreenRows);
          const std::string out = r.Update(g, col, row);
          all += out;
          t.Feed(out);
          if (utf8) {
            ExpectShows(t, g, caps.colors, col, row);
          } else {
            Renderer fresh(caps);
            MiniTerm want(kScreenCols, kScreenRows, caps.bce);
            want.Feed(fresh.Enter() + fresh.Clear() + fresh.Update(g, col, row));
            ExpectSameScreen(t, want);
          }
          if (HasFatalFailure()) return;
          Scribble(g, rng);
        }
        if (caps.bce || caps.colors < 8) {
          // ech's final byte is left off: the count varies.
          const std::string ech(CapCache(caps.ech, 4).Get(3));
          for (const std::string& cap : {caps.el, caps.ed, ech.substr(0, ech.size() - 2)})
            if (!cap.empty()) {
              EXPECT_NE(all.find(cap), std::string::npos) << testing::PrintToString(cap);
            }
        }
        if (!caps.rep.empty()) {
          const std::string rep(CapCache(caps.rep, 1, 4, 'A').Get(0, 3));
          EXPECT_NE(all.find(rep.substr(1, rep.size() - 3)), std::string::npos) << "rep";
        }
      }
}

// Frames replayed on terminals narrower and shorter than the model, whose
// widths are no multiple of four, with a resize between them: only what
// fits is drawn, and a row's kept state never outlives a resize or a clear.
TEST(Renderer, RandomFramesReplayOnTerminalsOfOtherSizes) {
  for (const char* name : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(name);
    const TermCaps caps = Entry(name, true);
    std::mt19937 rng(11);
    Renderer r(caps);
    CellGrid g = RandomGrid(rng);
    for (auto [cols, rows] : {std::pair{37, 11}, {81, 26}, {3, 2}, {79, 25}}) {
      SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
      MiniTerm t(cols, rows, caps.bce);
      r.Resize(cols, rows);
      t.Feed(r.Clear());
      for (int frame = 0; frame < 40; ++frame) {
        const int col = static_cast<int>(rng() % kScreenCols), row = static_cast<int>(rng() % kScreenRows);
        t.Feed(r.Update(g, col, row));
        ExpectShows(t, g, caps.colors, col, row);
        if (HasFatalFailure()) return;
        Scribble(g, rng);
      }
    }
  }
}

// Outside a UTF-8 locale the frame's lines are drawn in the line-drawing set,
// which terminals of the screen and Linux families switch to with SO only
// once enacs has put that set in G1.
TEST(Renderer, LineDrawingWorksOnceTheAlternateSetIsEnabled) {
  for (const char* name : {"screen", "screen-256color", "tmux-256color", "linux", "rxvt", "vt100", "xterm-256color"}) {
    SCOPED_TRACE(name);
    Renderer r(Entry(name, false));
    MiniTerm t(kScreenCols, kScreenRows);
    CellGrid g;
    Put(g, 0, 0, "\xC9\xCD\xBB");
    t.Feed(r.Enter() + r.Clear() + r.Update(g, 3, 0));
    ASSERT_TRUE(t.faults.empty()) << t.faults.front();
    EXPECT_EQ(t.at(0, 0).glyph, 0xE000 + U'l');
    EXPECT_EQ(t.at(1, 0).glyph, 0xE000 + U'q');
    EXPECT_EQ(t.at(2, 0).glyph, 0xE000 + U'k');
  }
}

// Padding in an entry (vt100's cup is "\E[%i%p1%d;%p2%dH$<5>") is a delay
// for a serial line: it is taken out, as tputs would, and never printed.
TEST(Renderer, PaddingIsNeverSent) {
  const std::vector<std::pair<std::string, std::string>> marks = {{"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
                                                                  {"\x1b[1m$<2>", "\x1b[1m"},
                                                                  {"a$<5*>b$<1.5/>c", "abc"},
                                                                  {"$<", "$<"},
                                                                  {"$<x>", "$<x>"},
                                                                  {"$<5", "$<5"}};
  for (const auto& [cap, sent] : marks) EXPECT_EQ(WithoutPadding(cap), sent) << cap;

  for (const char* name : {"vt100", "vt102", "vt220"}) {
    Renderer r(Entry(name, true));
    std::mt19937 rng(5);
    CellGrid g = RandomGrid(rng);
    std::string out = r.Enter() + r.Clear() + r.Update(g, 40, 12);
    for (int i = 0; i < 20; ++i) {
      Scribble(g, rng);
      out += r.Update(g, static_cast<int>(rng() % 80), static_cast<int>(rng() % 25));
    }
    out += r.Leave();
    EXPECT_EQ(out.find("$<"), std::string::npos) << name;
  }
}

struct EditCase {
  const char* name;
  std::string before, after;  // row 10 from column 0, before and after
  int col_before, col_after;  // the cursor on row 10
  bool bce;
  std::string expected;
};

// What a line answer's edits cost, and the erase, repeat and line-feed moves,
// on xterm-256color with and without bce.
TEST(Renderer, EditsUseErasesRepeatsAndShortMoves) {
  const std::string ruler(78, '\xCD');
  const std::vector<EditCase> cases = {
      {"Backspace", "Name: AB", "Name: A", 8, 7, true, "\b \b"},
      {"Esc clears twelve characters", "Name: ABCDEFGHIJKL", "Name: ", 18, 6, true, "\x1b[7G\x1b[K"},
      {"without bce the blanks are written, repeated", "Name: ABCDEFGHIJKL", "Name: ", 18, 6, false,
       "\x1b[7G \x1b[11b\x1b[7G"},
      {"a blank run in the middle is erased in place", "A" + std::string(20, 'x') + "B",
       "A" + std::string(20, ' ') + "B", 0, 1, true, "A\x1b[20X"},
      {"a dashed rule is one character repeated", "", std::string(78, '-'), 0, 78, true, "-\x1b[77b"},
      {"a box rule is never repeated, as tmux repeats only ASCII", "", ruler, 0, 78, true,
       [] {
         std::string s;
         for (int i = 0; i < 78; ++i) s += "\u2550";
         return s;
       }()},
      {"a typed character", "Name: ", "Name: J", 6, 7, true, "J"},
  };
  for (const EditCase& ec : cases) {
    TermCaps caps = Xterm256();
    caps.bce = ec.bce;
    Renderer r = ClearedRenderer(caps);
    CellGrid g;
    Put(g, 0, 10, ec.before);
    r.Update(g, ec.col_before, 10);
    CellGrid next;
    Put(next, 0, 10, ec.after);
    EXPECT_EQ(r.Update(next, ec.col_after, 10), ec.expected) << ec.name;
  }
}

// A cleared window below text is one erase to the screen's end; a change on
// the next row down is reached by a line feed.
TEST(Renderer, ClearedWindowIsOneEraseAndRowsBelowAreLineFeeds) {
  Renderer r = ClearedRenderer(Xterm256());
  CellGrid menu;
  for (int row = 6; row < 16; ++row) Put(menu, 0, row, "   <A> Add File Flag to Single User", MakeAttr(11, 0));
  r.Update(menu, 42, 15);
  EXPECT_EQ(r.Update(CellGrid{}, 0, 6), "\x1b[7;4H\x1b[J\r");

  CellGrid two;
  Put(two, 5, 3, "X");
  Put(two, 5, 4, "Y");
  EXPECT_EQ(r.Update(two, 6, 4), "\x1b[4;6H\x1b[37mX\n\bY");
}

// A full first frame of text needs one cursor move per row, not per cell.
TEST(Renderer, FullFrameMovesOncePerRow) {
  std::mt19937 rng(7);
  Renderer r(Xterm256());
  MiniTerm t(kScreenCols, kScreenRows);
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
  MiniTerm small(40, 10);
  r.Resize(40, 10);
  small.Feed(r.Clear() + r.Update(g, 60, 20));
  ExpectShows(small, g, 256, 60, 20);

  MiniTerm large(100, 30);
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
