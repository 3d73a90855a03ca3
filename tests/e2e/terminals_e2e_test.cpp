// The program's screens on terminals other than a UTF-8 xterm, read back
// through the emulator: a VT100, whose entry asks for padding, and a screen
// or tmux session in a locale that is not UTF-8, where the frame is drawn in
// the line-drawing set. Also a cursor key whose bytes a slow link splits.
#include <signal.h>

#include <string>
#include <thread>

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

// A Left arrow at a name prompt, its Esc and the rest apart by gap: within
// ESCDELAY (100 ms when unset, enough for an ssh link) it is one key, which
// a line read passes over; beyond it the Esc empties the line and "[D" is
// typed.
TEST_F(Terminals, ACursorKeySplitBySlowLinkIsOneKeyWithinEscDelay) {
  const struct {
    const char* escdelay;  // null: unset
    int gap_ms;
    std::string typed;
  } cases[] = {{nullptr, 40, "bob"}, {"10", 300, "[D"}, {"1000", 300, "bob"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.escdelay ? c.escdelay : "unset") << ", " << c.gap_ms << " ms");
    PtyOptions options = Options();
    if (c.escdelay) options.env["ESCDELAY"] = c.escdelay;
    PtyProgram p(options);
    ASSERT_TRUE(AtMenu(p));
    p.Send("abob");
    ASSERT_TRUE(p.WaitUntil([&] { return p.TextAt(0, 6, 21) == "Enter User Name: bob "; }));
    p.Send("\x1b");
    std::this_thread::sleep_for(milliseconds{c.gap_ms});
    p.Send("[D");
    p.Pump(milliseconds{100});
    EXPECT_EQ(p.TextAt(0, 6, 21), ("Enter User Name: " + c.typed + "    ").substr(0, 21));
    p.Signal(SIGINT);
    EXPECT_EQ(p.WaitExit(), 255);
  }
}

// Keypad transmit mode and bracketed paste go on at start and off at the
// end where the terminal reads ANSI control sequences (xterm's keypad
// strings; the Linux console's entry has none); a VT52 is sent not one ANSI
// sequence.
TEST_F(Terminals, KeypadAndPasteModesOnAtStartAndOffAtTheEnd) {
  const std::string prompt = "Enter Selection [ A C D G L N P V Q ]? ";
  const struct {
    const char* term;
    std::string keypad_on, keypad_off;
  } cases[] = {{"xterm-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>"}, {"linux", "", ""}, {"vt52", "\x1b=", "\x1b>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    PtyProgram p(On(c.term, "C"));
    ASSERT_TRUE(p.WaitUntil([&] { return p.Received().find(prompt) != std::string::npos; }));
    p.Send("q");
    ASSERT_EQ(p.WaitExit(), 0);
    const std::string& bytes = p.Received();
    const size_t first_prompt = bytes.find(prompt), last_prompt = bytes.rfind(prompt);
    EXPECT_LT(bytes.find(c.keypad_on), first_prompt);
    EXPECT_GT(bytes.rfind(c.keypad_off), last_prompt);
    if (std::string(c.term) == "vt52") {
      EXPECT_EQ(bytes.find("\x1b["), std::string::npos) << ::testing::PrintToString(bytes);
      continue;
    }
    EXPECT_LT(bytes.find("\x1b[?2004h"), first_prompt);
    const size_t off = bytes.rfind("\x1b[?2004l");
    EXPECT_TRUE(off != std::string::npos && off > last_prompt);
  }
}

}  // namespace
