// The program's screens on terminals other than a UTF-8 xterm, read back
// through the emulator: a VT100, whose entry asks for padding, and a screen
// or tmux session in a locale that is not UTF-8, where the frame is drawn in
// the line-drawing set.
#include <string>

#include "board_session.h"

namespace {

constexpr int kPauseRow = 8;  // V's "Press Any Key" on an empty list

// The same text n times.
std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

class Terminals : public BoardSession {
 protected:
  // The program on this board with TERM and LANG set so, no other locale variable.
  PtyOptions On(const std::string& term, const std::string& lang) const {
    PtyOptions options = Options();
    options.env["TERM"] = term;
    options.env["LANG"] = lang;
    options.env.erase("LC_ALL");
    options.env.erase("LC_CTYPE");
    return options;
  }

  // V on the empty list, its pause, back to the menu, then Q: status 0.
  void ViewAndQuit(PtyProgram& p) {
    p.Send("V");
    ASSERT_TRUE(p.WaitUntil([&] {
      return p.RowText(6).starts_with("Entries: 0") && p.RowText(kPauseRow).starts_with("Press Any Key") &&
             p.Cursor().row == kPauseRow + 1 && p.Cursor().col == 0;
    }));
    p.Send(" ");
    ASSERT_TRUE(AtMenu(p));
    EXPECT_TRUE(p.RowText(6).find("QMPARCEL Menu") != std::string::npos) << p.ScreenText();
    p.Send("Q");
    EXPECT_EQ(p.WaitExit(), 0);
  }
};

// A VT100 has no colours: the bright text is bold, nothing of the entry's
// padding ($<5> after every cup) reaches the screen, and the cursor stands
// right after the prompt.
TEST_F(Terminals, Vt100ShowsTheMenuInBoldWithoutPadding) {
  PtyProgram p(On("vt100", "C.UTF-8"));
  ASSERT_TRUE(AtMenu(p));
  EXPECT_EQ(p.TextAt(8, 0, 63), " ╓" + Repeat("─", 59) + "╖ ");
  EXPECT_EQ(p.TextAt(8, 4, 63), " ╙" + Repeat("─", 59) + "╜ ");
  EXPECT_EQ(p.FindRow("$<"), -1) << p.ScreenText();
  const ScreenCell item = p.Cell(4, 8);  // the A of "<A>", light cyan
  EXPECT_EQ(item.text, "A");
  EXPECT_TRUE(item.bold);
  EXPECT_TRUE(item.fg_default && item.bg_default);
  ViewAndQuit(p);
}

// LANG=C inside screen or tmux: the frame comes out of the line-drawing set,
// which only works once enacs has been sent, in the banner's colours.
TEST_F(Terminals, LangCOnScreenAndTmuxDrawsTheFrameWithLines) {
  for (const char* term : {"screen-256color", "tmux-256color", "screen"}) {
    SCOPED_TRACE(term);
    PtyProgram p(On(term, "C"));
    ASSERT_TRUE(AtMenu(p));
    EXPECT_EQ(p.TextAt(8, 0, 63), " ┌" + Repeat("─", 59) + "┐ ");
    EXPECT_EQ(p.TextAt(8, 1, 2), " │");
    EXPECT_EQ(p.TextAt(8, 4, 63), " └" + Repeat("─", 59) + "┘ ");
    const ScreenCell rule = p.Cell(20, 0);
    EXPECT_EQ(rule.fg % 8, 6);  // light cyan, bright or bold as the entry allows
    EXPECT_EQ(rule.bg, 4);      // on blue
    ViewAndQuit(p);
  }
}

}  // namespace
