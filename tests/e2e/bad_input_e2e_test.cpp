// Hostile bytes in the files the real binary reads: escape sequences and
// every other byte value in group files and flag entries, length bytes
// beyond their slots, node files of 0 and 1 byte. They are handled as the
// rules say and reach the terminal only as glyphs: the ESC byte shows as ←,
// the screen is never cleared by them and the alternate screen never used.
#include <iconv.h>

#include <string>
#include <vector>

#include "board_session.h"

namespace {

const std::string kEscapes = "\x1b[2J\x1b[?1049h";  // clear the screen, switch to the alternate one
const std::string kEscapeGlyphs = "←[2J←[?1049h";

using e2e::Entry;

// The glyph the PC showed for a byte, as UTF-8, built apart from the program:
// the control range by hand, the upper half by the C library's converter.
std::string Glyph(unsigned char byte) {
  static const char* const kLow[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
                                       "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
  if (byte < 32) return kLow[byte];
  if (byte < 127) return std::string(1, static_cast<char>(byte));
  if (byte == 127) return "⌂";
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "?";
  char in[1] = {static_cast<char>(byte)}, out[8] = {};
  char *in_p = in, *out_p = out;
  size_t in_left = 1, out_left = sizeof out;
  iconv(cd, &in_p, &in_left, &out_p, &out_left);
  iconv_close(cd);
  return std::string(out, sizeof out - out_left);
}

// The glyphs of a run of bytes.
std::string Glyphs(std::string_view bytes) {
  std::string text;
  for (char c : bytes) text += Glyph(static_cast<unsigned char>(c));
  return text;
}

class BadInput : public BoardSession {
 protected:
  void SetUp() override {
    BoardSession::SetUp();
    dir.Write("HERE.ZIP", "zip");
  }
  // The file's bytes did not act on the terminal: the banner still stands and
  // the alternate screen was never switched to.
  static ::testing::AssertionResult TerminalUntouched(PtyProgram& p) {
    if (p.AltScreenUsed()) return ::testing::AssertionFailure() << "the alternate screen was used";
    if (p.RowText(1).find("QMPARCEL v1.5") == std::string::npos)
      return ::testing::AssertionFailure() << "the banner is gone:\n" << p.ScreenText();
    return ::testing::AssertionSuccess();
  }
  // Leave through the menu's Q: status 0, the modes as they were.
  static void Quit(PtyProgram& p) {
    ASSERT_TRUE(AtMenu(p));
    p.Send("q");
    EXPECT_EQ(p.WaitExit(), 0);
    EXPECT_TRUE(SameModes(p.TermiosAtStart(), p.TermiosOfMaster()));
  }
};

// Lines of a group file holding every byte value that may stand inside a line
// as text: all but CR (ends the line), Ctrl-Z (ends the file) and the three
// the console acts on (bell, backspace, line feed), which come last.
std::vector<std::string> EveryTextByte() {
  std::vector<std::string> lines(1);
  for (int b = 0; b < 256; ++b) {
    if (b == 7 || b == 8 || b == 10 || b == 13 || b == 26) continue;
    if (lines.back().size() == 40) lines.emplace_back();
    lines.back() += static_cast<char>(b);
  }
  return lines;
}

TEST_F(BadInput, ListingAGroupShowsEveryByteAsItsGlyph) {
  const std::vector<std::string> lines = EveryTextByte();
  std::string group = "Evil" + kEscapes + "Name\r\n";
  for (const std::string& line : lines) group += line + "\r\n";
  group +=
      "X\aY\bZ\nQ\r\n"
      "\x1a"
      "after the end\r\n";
  dir.Write("QMRLGRP.1", group);
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send("l1");
  ASSERT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
  EXPECT_EQ(p.TextAt(0, 6, 18), "Names in Group 1: ");
  EXPECT_EQ(p.TextAt(22, 7, 20), "Evil" + kEscapeGlyphs + "Name");
  for (size_t i = 0; i < lines.size(); ++i) {
    int row = 8 + static_cast<int>(i);
    EXPECT_EQ(p.TextAt(22, row, static_cast<int>(lines[i].size())), Glyphs(lines[i])) << "row " << row;
    EXPECT_EQ(p.TextAt(0, row, 22), std::string(22, ' ')) << "row " << row;
  }
  // Bell and backspace act as the DOS console did; a bare line feed ends a
  // line as in a file from a Linux editor; Ctrl-Z ends the file.
  const int last = 8 + static_cast<int>(lines.size());
  EXPECT_EQ(p.TextAt(22, last, 3), "XZ ");
  EXPECT_EQ(p.TextAt(0, last + 1, 23), std::string(22, ' ') + "Q");
  EXPECT_EQ(p.Bells(), 1);
  EXPECT_EQ(p.FindRow("after the end"), -1);
  EXPECT_TRUE(TerminalUntouched(p));
  p.Send(" ");
  Quit(p);
}

TEST_F(BadInput, AGroupNameWithEscapesIsFlaggedAndViewedAsGlyphs) {
  dir.Write("QMRLGRP.2", "evil" + kEscapes + "\r\n");
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send("g2");
  ASSERT_TRUE(Shows(p, "or <ENTER> to Return to Menu: "));
  p.Send("here.zip\r");
  ASSERT_TRUE(Shows(p, "Delete File After Sending? [y/N] "));
  p.Send("n");
  ASSERT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
  p.Send(" ");
  ASSERT_TRUE(AtMenu(p));
  p.Send("v");
  ASSERT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
  EXPECT_EQ(p.TextAt(0, 9, 19), "1) EVIL←[2J←[?1049H");  // only ASCII letters are folded
  EXPECT_TRUE(TerminalUntouched(p));
  p.Send(" ");
  Quit(p);
  EXPECT_EQ(board::ReadBytes(dir / "QMRL.LST"), Entry("EVIL\x1b[2J\x1b[?1049H", "HERE.ZIP", "NO"));
}

TEST_F(BadInput, LengthBytesOf255ShowEachFieldCutToItsSlot) {
  const std::string name_slot = kEscapes +
                                "\x1b"
                                "c\x9b"
                                "2J" +
                                std::string(10, '\xDB') + "\x1b[H";                    // 30 bytes
  const std::string file_slot = "\x1b]0;title\x9c\x1b[31m" + std::string(20, '\xB0');  // 35 bytes
  const std::string flag_slot = "\x1b[m";
  ASSERT_EQ(name_slot.size(), 30u);
  ASSERT_EQ(file_slot.size(), 35u);
  dir.Write("QMRL.LST", "\xFF" + name_slot + "\xFF" + file_slot + "\xFF" + flag_slot + Entry("SYSOP", "A.ZIP", "NO"));
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send("v");
  ASSERT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
  EXPECT_EQ(p.TextAt(0, 6, 10), "Entries: 2");
  EXPECT_EQ(p.TextAt(0, 9, 79),
            "1) " + Glyphs(name_slot) + " " + Glyphs(flag_slot) + std::string(7, ' ') + Glyphs(file_slot));
  EXPECT_EQ(p.TextAt(0, 10, 49), "2) SYSOP                          NO        A.ZIP");
  EXPECT_TRUE(TerminalUntouched(p));
  p.Send(" ");
  Quit(p);
}

TEST_F(BadInput, AnIndexLengthByteOf200IsTakenAs30) {
  const std::string slot = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  dir.Write("QMUSERS.PTR", "\xC8" + slot + board::UserIndex({"SYSOP"}));
  PtyProgram p(Options());
  for (const char* name : {"abcdefghijklmnopqrstuvwxyz0123", "sysop"}) {
    ASSERT_TRUE(AtMenu(p));
    p.Send(std::string("a") + name + "\r");
    ASSERT_TRUE(Shows(p, "File To Send: ")) << name;
    p.Send("here.zip\rn");
  }
  Quit(p);
  EXPECT_EQ(board::ReadBytes(dir / "QMRL.LST"), Entry(slot, "HERE.ZIP", "NO") + Entry("SYSOP", "HERE.ZIP", "NO"));
}

class TinyNodeFile : public BadInput, public ::testing::WithParamInterface<std::string> {};

TEST_P(TinyNodeFile, IsRefusedAsNotValid) {
  dir.Write("QMNODE.DAT", GetParam());
  PtyProgram p(Options());
  ASSERT_EQ(p.WaitExit(), 0) << p.ScreenText();
  EXPECT_EQ(p.TextAt(0, 7, 45), "QMNODE.DAT not valid for QM 3.5! This version");
  EXPECT_TRUE(TerminalUntouched(p));
  EXPECT_TRUE(SameModes(p.TermiosAtStart(), p.TermiosOfMaster()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TinyNodeFile, ::testing::Values(std::string(), std::string("\x1b")),
                         [](const auto& param_info) { return param_info.param.empty() ? "Empty" : "OneEscByte"; });

// The node file names the user-file directory; when that name carries escape
// sequences and the index cannot be found there, the operator's sentence
// after the fatal report must not hand them to the terminal either: stderr
// is the terminal here.
TEST_F(BadInput, AUserDirectoryWithEscapesDoesNotReachTheTerminalInTheFatalReport) {
  dir.Write("QMNODE.DAT", board::NodeRecord(kEscapes + "/"));
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send("asysop\r");
  EXPECT_EQ(p.WaitExit(), 103);
  EXPECT_NE(p.FindRow("Runtime error 103 at 0002:"), -1) << p.ScreenText();
  EXPECT_TRUE(TerminalUntouched(p));
}

}  // namespace
