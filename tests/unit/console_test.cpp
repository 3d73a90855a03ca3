// The console over the virtual screen: window, clipping, scrolling, the last
// column rule, colours, keys, ReadLine editing, shared prompts, Ctrl-Break and
// the fatal report.
#include <gtest/gtest.h>

#include <csignal>

#include "common/virtual_console.h"
#include "console/fatal.h"
#include "console/screen_board.h"
#include "core/failure_words.h"

namespace {

// Drives the console's free functions against the fixture's in-memory screen and checks the cells,
// colours, cursor and keys that result. A case queues keys with Press or Type before the call that
// reads them, then inspects vc. MoveCursor counts from the window's corner, while CursorRow, Line
// and AttrAt count from the screen's, so row 1 of the narrowed window is Line(7). An exit arrives
// as a thrown ProcessExit, which lets a case go on to check what was left on the screen.
constexpr PcKey kAltN = ScanKey(49), kF7 = ScanKey(65), kDown = ScanKey(80);

class ConsoleTest : public ::testing::Test {
 protected:
  VirtualConsole vc;
  // Rows 7 to 23 at full width, 17 rows in all. Setting a window also puts the cursor in its top
  // left corner, which the cases rely on when they write straight afterwards.
  void Narrow() { SetWindow(1, 7, 80, 23); }
};

TEST_F(ConsoleTest, LastColumnMovesOnAtOnceSoALineEndLeavesAnEmptyRow) {
  Narrow();
  // Eighty characters fill row 7 and put the cursor on row 8 at once. The bare line end then
  // finishes that empty row, so "next" lands on row 9.
  Write(std::string(80, 'x'));
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 8);
  WriteLine();
  WriteLine("next");
  EXPECT_EQ(vc.Line(8), "");
  EXPECT_EQ(vc.Line(9), "next");
}

// Text goes into a row's cells a run at a time: a run stops at the window's
// right edge and at each console control, which acts where it stands.
TEST_F(ConsoleTest, TextWrapsAtANarrowWindowsEdgeAndControlsActInsideARun) {
  SetWindow(11, 3, 20, 6);
  // The window is ten columns wide, so ABCDE wraps to row 4. The carriage return goes back to
  // column 11, where xy covers AB; the line feed keeps column 13, which puts z after twelve
  // blanks.
  Write("0123456789ABCDE\rxy\nz");
  EXPECT_EQ(vc.Line(3), std::string(10, ' ') + "0123456789");
  EXPECT_EQ(vc.Line(4), std::string(10, ' ') + "xyCDE");
  EXPECT_EQ(vc.Line(5), std::string(12, ' ') + "z");
  EXPECT_EQ(vc.Line(2), "");
}

TEST_F(ConsoleTest, ScrollingMovesOnlyTheNarrowedWindow) {
  WriteLine("banner");
  MoveCursor(1, 24);
  Write("status");
  Narrow();
  SetBackground(PcColour::Blue);
  for (int i = 1; i <= 17; ++i) WriteLine("line " + std::to_string(i));
  EXPECT_EQ(vc.Line(1), "banner");
  EXPECT_EQ(vc.Line(24), "status");
  EXPECT_EQ(vc.Line(7), "line 2");
  EXPECT_EQ(vc.Line(22), "line 17");
  EXPECT_EQ(vc.Line(23), "");
  EXPECT_EQ(vc.AttrAt(40, 23), MakeAttr(7, 1));  // the new row is in the current colours
  EXPECT_EQ(CursorRow(), 23);
}

TEST_F(ConsoleTest, ColoursApplyToLaterOutputOnly) {
  SetForeground(PcColour::Yellow);
  Write("a");
  // Setting one colour keeps the other: b is yellow 14 on blue 1, while a stays 14 on 0.
  SetBackground(PcColour::Blue);
  Write("b");
  SetForeground(PcColour::LightRed);
  Write("c");
  EXPECT_EQ(vc.AttrAt(1, 1), MakeAttr(14, 0));
  EXPECT_EQ(vc.AttrAt(2, 1), MakeAttr(14, 1));
  EXPECT_EQ(vc.AttrAt(3, 1), MakeAttr(12, 1));
}

TEST_F(ConsoleTest, ControlBytesAndMoveCursorClipping) {
  Narrow();
  // X replaces c after the backspace and Y replaces a after the carriage return. The line feed
  // keeps column 2 for Z, and the bell takes no cell, so the cursor ends in column 3.
  Write("abc\bX\rY\nZ\a");
  EXPECT_EQ(vc.Line(7), "YbX");
  EXPECT_EQ(vc.Line(8), " Z");
  EXPECT_EQ(vc.bells, 1);
  // Column 81, row 18 and column 0 lie outside the 80 by 17 window. Such a move is dropped whole,
  // not clamped, so the cursor stays behind Z.
  MoveCursor(81, 1);
  MoveCursor(1, 18);
  MoveCursor(0, 1);
  EXPECT_EQ(CursorColumn(), 3);
  EXPECT_EQ(CursorRow(), 8);
  MoveCursor(80, 17);
  EXPECT_EQ(CursorRow(), 23);
}

TEST_F(ConsoleTest, ClearWindowClearsOnlyTheWindowInCurrentColours) {
  Write("top");
  Narrow();
  Write("inside");
  SetBackground(PcColour::LightGrey);
  ClearWindow();
  EXPECT_EQ(vc.Line(1), "top");
  EXPECT_EQ(vc.Line(7), "");
  EXPECT_EQ(vc.AttrAt(80, 23), MakeAttr(7, 7));
  EXPECT_EQ(vc.AttrAt(80, 24), MakeAttr(7, 0));
  EXPECT_EQ(CursorRow(), 7);
}

TEST_F(ConsoleTest, WriteNumber) {
  // 40000 shows that numbers past the signed 16-bit range do not wrap. ClearWindow homes the
  // cursor, so each number starts on row 1.
  for (auto [n, text] : {std::pair<int64_t, const char*>{0, "0"}, {-5, "-5"}, {32767, "32767"}, {40000, "40000"}}) {
    ClearWindow();
    WriteNumber(n);
    EXPECT_EQ(vc.Line(1), text);
  }
}

TEST_F(ConsoleTest, KeyWithoutCharacterIsTwoKeysAndPromptsAreOnScreenFirst) {
  vc.Press(kF7);
  vc.Type("z");
  Write("prompt? ");
  EXPECT_EQ(GetKey(), 0);
  EXPECT_EQ(vc.presents, 1);
  EXPECT_EQ(GetKey(), 65);  // taken at once, no wait
  EXPECT_EQ(GetKey(), 'z');
  // One screen for the wait that took F7 and one for the wait that took z; the pending scan code
  // added none.
  EXPECT_EQ(vc.screens.size(), 2u);
  EXPECT_NE(vc.screens[0].find("prompt?"), std::string::npos);
}

struct EditCase {
  const char* name;
  std::vector<PcKey> keys;
  int capacity;
  std::string expected;
};

std::vector<PcKey> Chars(std::string_view text) {
  std::vector<PcKey> keys;
  // The cast keeps bytes above 0x7F from becoming negative where char is signed.
  for (char c : text) keys.push_back(CharKey(static_cast<uint8_t>(c)));
  return keys;
}

std::vector<PcKey> Join(std::initializer_list<std::vector<PcKey>> parts) {
  std::vector<PcKey> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(ConsoleTest, ReadLineEditing) {
  // Two literals are split because the c and b that follow are hex digits and would be read into
  // the escape. In the ctrl-d case two backspaces leave ab, and one ctrl-d restores c. With
  // capacity 255 the typing limit still holds at 126, and a backspace there makes room for Z.
  const EditCase cases[] = {
      {"plain", Chars("abc\r"), 30, "abc"},
      {"backspace", Chars("abx\bc\r"), 30, "abc"},
      {"ctrl-s",
       Chars("abx\x13"
             "c\r"),
       30, "abc"},
      {"backspace on empty", Chars("\b\ba\r"), 30, "a"},
      {"esc", Chars("wrong\x1bok\r"), 30, "ok"},
      {"ctrl-a", Chars("wrong\x01ok\r"), 30, "ok"},
      {"ctrl-d brings one back", Chars("abcd\b\b\x04\r"), 30, "abc"},
      {"ctrl-f brings all back", Chars("abcd\x01\x06\r"), 30, "abcd"},
      {"other controls ignored",
       Chars("a\x1a\x02\t\x03"
             "b\r"),
       30, "ab"},
      {"keys without character ignored", Join({Chars("a"), {kF7, kDown}, Chars("b\r")}), 30, "ab"},
      {"capacity cut", Chars(std::string(50, 'q') + "\r"), 40, std::string(40, 'q')},
      {"126 typed at most", Chars(std::string(130, 'w') + "\r"), 255, std::string(126, 'w')},
      {"room again after a removal", Chars(std::string(126, 'w') + "\bZ\r"), 255, std::string(125, 'w') + "Z"},
      {"enter alone", Chars("\r"), 30, ""},
  };
  for (const EditCase& c : cases) {
    // ReadLine takes its keys from this newer console, not from the fixture's, so keys left by one
    // case cannot reach the next.
    VirtualConsole fresh;
    for (PcKey k : c.keys) fresh.Press(k);
    EXPECT_EQ(ReadLine(c.capacity), c.expected) << c.name;
  }
}

TEST_F(ConsoleTest, ReadLineRecallsThePreviousLineAndDropsTheRestOfALongOne) {
  // Ctrl-f fills in from the old line at the current position: J replaces H, then ELLO follows.
  // The two ctrl-d in the third read give JE, not HE, so the line recalled is the latest one.
  vc.Type(
      "HELLO\r"
      "J\x06\r"
      "\x04\x04\r");
  EXPECT_EQ(ReadLine(30), "HELLO");
  EXPECT_EQ(ReadLine(30), "JELLO");
  EXPECT_EQ(ReadLine(30), "JE");
  vc.Type(std::string(50, 'x') + "\rnext\r");
  EXPECT_EQ(ReadLine(40), std::string(40, 'x'));
  EXPECT_EQ(ReadLine(40), "next");  // the other ten are not left over
}

TEST_F(ConsoleTest, ReadLineEchoesErasesAndDropsAPendingScanCode) {
  Narrow();
  vc.Press(kF7);
  GetKey();  // leaves 65 pending
  Write("Name: ");
  vc.Type("abX\bc\r");
  // 65 is also the code of A, so a pending scan code that survived would make this Aabc.
  EXPECT_EQ(ReadLine(30), "abc");
  EXPECT_EQ(vc.Line(7), "Name: abc");
  EXPECT_EQ(CursorRow(), 8);
  EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, FoldUpperFoldsAsciiLettersOnly) {
  EXPECT_EQ(FoldUpper("john q. doe-99 \x82\x84z"), "JOHN Q. DOE-99 \x82\x84Z");
  EXPECT_EQ(FoldUpper('a'), 'A');
  // The brace directly follows z in ASCII, so it tests the upper end of the folded range.
  EXPECT_EQ(FoldUpper('{'), '{');
}

TEST_F(ConsoleTest, AskGroupNumberAcceptsOneToFiveOnly) {
  // Five keys are refused, Enter among them, before 3 is accepted, which makes six prompts, each
  // on a row of its own.
  vc.Type("069x\r3");
  EXPECT_EQ(AskGroupNumber("Group? "), '3');
  EXPECT_NE(vc.AllText().find("Group?\nGroup?\nGroup?\nGroup?\nGroup?\nGroup?\n"), std::string::npos);
  vc.Press(kAltN);  // 0 is refused, then its scan code 49 is "1"
  EXPECT_EQ(AskGroupNumber("Group? "), '1');
  EXPECT_EQ(vc.keys.size(), 0u);
}

TEST_F(ConsoleTest, PressAnyKeyTakesOnlyHalfOfAKeyWithoutCharacter) {
  vc.Press(kDown);
  PressAnyKey();
  EXPECT_NE(vc.AllText().find("\nPress Any Key to Continue. . .\n"), std::string::npos);
  EXPECT_EQ(GetKey(), 80);
}

TEST_F(ConsoleTest, CtrlBreakWritesCaretCAndEndsWith255) {
  Narrow();
  Write("Enter Selection? ");
  vc.Type("typed ahead");
  // The signal is only noted here; the exit comes from the next console call, GetKey. Keys typed
  // ahead are discarded, and ^C goes to the screen, not to standard output.
  NoteSignal(SIGINT);
  try {
    GetKey();
    FAIL() << "no exit";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 255);
  }
  EXPECT_EQ(vc.Line(7), "Enter Selection? ^C");
  EXPECT_EQ(CursorRow(), 8);
  EXPECT_TRUE(vc.keys.empty());
  EXPECT_EQ(vc.out, "");
}

TEST_F(ConsoleTest, TheBreakKeyActsAsCtrlBreakAndDropsWhatWasTypedAfterIt) {
  Narrow();
  vc.Type("7");
  vc.Press(BreakKey());
  // 3 would be a valid answer, so the exit shows that the break is acted on in its turn and the
  // keys behind it are dropped.
  vc.Type("3");
  try {
    AskGroupNumber("Group? ");
    FAIL() << "no exit";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 255);
  }
  EXPECT_EQ(vc.Line(7), "Group?");  // 7 was refused
  EXPECT_EQ(vc.Line(8), "Group? ^C");
  EXPECT_EQ(CursorRow(), 9);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_TRUE(vc.keys.empty());
}

// Pasted characters: the whole paste is passed over by single-key answers
// (so it never answers or runs anything) and typed into a line read.
TEST_F(ConsoleTest, APasteReachesOnlyALineRead) {
  auto paste = [&](std::string_view text) {
    for (char c : text) vc.Press(PastedKey(static_cast<uint8_t>(c)));
  };
  paste("yes");
  vc.Type("n");
  EXPECT_EQ(GetKey(), 'n');
  // A pasted 3 is neither an answer nor a refusal, so the prompt is not repeated before the typed
  // 2.
  paste("3");
  vc.Type("2");
  EXPECT_EQ(AskGroupNumber("Group? "), '2');
  EXPECT_EQ(vc.AllText().find("Group?\nGroup?"), std::string::npos);  // asked once
  Narrow();
  Write("Name: ");
  vc.Type("s");
  paste("yso");
  vc.Type("p\r");
  EXPECT_EQ(ReadLine(30), "sysop");
  EXPECT_EQ(vc.Line(7), "Name: sysop");
  vc.Press(RepaintKey());  // the terminal's own key never reaches a command
  vc.Type("k");
  EXPECT_EQ(GetKey(), 'k');
}

TEST_F(ConsoleTest, HangupEndsWith255WithoutWriting) {
  Write("x");
  NoteSignal(SIGHUP);
  try {
    // Unlike the break above, a hangup is acted on by a plain write, before y reaches the screen,
    // and leaves no ^C.
    Write("y");
    FAIL() << "no exit";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 255);
  }
  EXPECT_EQ(vc.Line(1), "x");
}

TEST_F(ConsoleTest, FatalReportOnStandardOutputWithTheErrorAsStatus) {
  // The error is three decimal digits; the subsystem and the place in it are four hex digits each,
  // so 0xAB prints as 00AB.
  EXPECT_EQ(FatalReportLine(2, Site{Subsystem::Flags, 0x12}), "Runtime error 002 at 0003:0012.\r\n");
  EXPECT_EQ(FatalReportLine(162, Site{Subsystem::Groups, 0xAB}), "Runtime error 162 at 0004:00AB.\r\n");
  try {
    EndUnlessDone(Checked(103, Site{Subsystem::Host, 0x11}));
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 103);
  }
  EXPECT_EQ(vc.out, "Runtime error 103 at 0002:0011.\r\n");
  EXPECT_NE(vc.err.find("error 103"), std::string::npos);
}

}  // namespace
