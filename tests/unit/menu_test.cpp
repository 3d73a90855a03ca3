// Start-up, banner and the menu loop: layout, colours and dispatch by
// character and by scan code.
#include <cstdlib>

#include "board_test_fixture.h"
#include "screen/menu.h"

namespace {

// Runs the main menu on scripted keys against a virtual console, then checks the drawn rows, the
// colours and the command each key reached. A test queues its whole script, ending in a key that
// quits, before the single Run call that uses it up. SetUp's window and colour serve the tests
// that call MainMenu directly; the last test enters through RunProgram, so the banner is drawn
// too.
class MenuTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    SetWindow(1, 7, 80, 23);
    SetForeground(PcColour::LightCyan);
  }
  // Run the menu loop on a script that must end with Q (or PgDn).
  void RunMenu() { EXPECT_EQ(Run(MainMenu), -1); }
};

TEST_F(MenuTest, LayoutAndColours) {
  vc.Type("q");
  RunMenu();
  // Row is indexed from 0 but AttrAt from column 1: the 19 characters at index 29 are columns 30
  // to 48, and 49 is the first column past the title.
  EXPECT_EQ(vc.Row(7).substr(29, 19), " - QMPARCEL Menu - ");
  EXPECT_EQ(vc.AttrAt(30, 7), MakeAttr(9, 7));
  EXPECT_EQ(vc.AttrAt(48, 7), MakeAttr(9, 7));
  EXPECT_EQ(vc.AttrAt(49, 7), MakeAttr(11, 0));
  EXPECT_EQ(vc.Line(9), "   <A> Add File Flag to Single User      <C> Clear Single User File Flag");
  EXPECT_EQ(vc.Line(12), "   <N> Create New Group File List        <P> Purge a Group File List");
  EXPECT_EQ(vc.Line(14), "   <Q> Quit");
  EXPECT_EQ(vc.Row(16).substr(0, 42), "   Enter Selection [ A C D G L N P V Q ]? ");
  EXPECT_EQ(vc.AttrAt(4, 16), MakeAttr(11, 0));
  // The prompt fills columns 1 to 42, so typing starts at 43.
  EXPECT_EQ(CursorColumn(), 43);
  EXPECT_EQ(CursorRow(), 16);
}

// A scan code picks the command whose letter has the same number: F7 sends 65, 'A', and PgDn 81,
// 'Q'. Up sends 72, 'H', which is no command, so the menu is only drawn again.
TEST_F(MenuTest, KeysDispatchByCharacterAndByScanCode) {
  struct {
    const char* what;
    std::vector<PcKey> keys;
    const char* shows;  // a text the command shows, or nullptr for only a redraw
    int menus;
  } const cases[] = {
      {"a", {CharKey('a'), CharKey('\r'), CharKey(' '), CharKey('q')}, "Enter User Name:", 2},
      {"F7 is A", {ScanKey(65), CharKey('\r'), CharKey(' '), CharKey('Q')}, "Enter User Name:", 2},
      {"Shift-F3 is V", {ScanKey(86), CharKey(' '), CharKey('q')}, "Entries: 0", 2},
      {"Home is G", {ScanKey(71), CharKey('5'), CharKey(' '), CharKey('q')}, "QMRLGRP.5 Not Found!", 2},
      {"F9 is C", {ScanKey(67), CharKey('\r'), CharKey('q')}, "Enter User Name to Delete Flags:", 2},
      {"F10 is D", {ScanKey(68), CharKey('n'), CharKey(' '), CharKey('q')}, "Preparing to Delete ALL", 2},
      {"l", {CharKey('l'), CharKey('1'), CharKey(' '), CharKey('q')}, "Enter the Group File You Wish to List", 2},
      {"X 1 Enter redraw", {CharKey('X'), CharKey('1'), CharKey('\r'), CharKey('q')}, nullptr, 4},
      {"Up and F1 redraw twice", {ScanKey(72), ScanKey(59), CharKey('q')}, nullptr, 3},
      {"PgDn quits", {ScanKey(81)}, nullptr, 1},
  };
  for (const auto& c : cases) {
    VirtualConsole fresh;
    SetWindow(1, 7, 80, 23);
    for (PcKey k : c.keys) fresh.Press(k);
    EXPECT_EQ(Run(MainMenu), -1) << c.what;
    if (c.shows) {
      EXPECT_NE(fresh.Seen().find(c.shows), std::string::npos) << c.what;
    }
    // One menu at the start and one per return to the loop: X, 1 and Enter make 1 + 3 = 4, while
    // F7's Enter and space go to the command, which leaves 2.
    int menus = 0;
    for (const std::string& s : fresh.screens) menus += s.find("Enter Selection [") != std::string::npos;
    EXPECT_EQ(menus, c.menus) << c.what;
  }
}

// The menu takes the leftover 80 as 'P', 4 names the group, the space ends that command's pause
// and q quits. Were the 80 lost, 4 would only redraw the menu and the message would never show.
TEST_F(MenuTest, ScanCodeLeftAtAPauseRunsTheNextCommand) {
  vc.Type("dn");
  vc.Press(ScanKey(80));  // Down arrow at the pause: 80 is "P"
  vc.Type("4 q");
  RunMenu();
  EXPECT_NE(vc.Seen().find("QMRLGRP.4 Was Not Found. . ."), std::string::npos);
}

TEST_F(MenuTest, StartUpPaintsTheBannerAndEndsWithZeroOnQuit) {
  std::string node(512, '\0');
  setenv("QMPATH", dir_.c_str(), 1);
  WriteFile("QMNODE.DAT", node);
  InitConsole(&vc);
  vc.Type("q");
  EXPECT_EQ(Run([] { RunProgram(); }), 0);
  unsetenv("QMPATH");
  // Blank, corner, 59 line bytes, corner and blank make 63 characters, columns 9 to 71.
  const std::string rule(59, '\xC4');
  EXPECT_EQ(vc.Row(1).substr(8, 63), " \xD6" + rule + "\xB7 ");
  EXPECT_EQ(vc.Row(2).substr(8, 63), " \xBA       QMPARCEL v1.5  Quillmar Pre-Corvane Utility         \xBA ");
  EXPECT_EQ(vc.Row(3)[9], '\xBA');
  EXPECT_EQ(vc.Row(4)[69], '\xBA');
  EXPECT_EQ(vc.Row(5).substr(8, 63), " \xD3" + rule + "\xBD ");
  EXPECT_EQ(vc.AttrAt(9, 1), MakeAttr(11, 1));
  EXPECT_EQ(vc.AttrAt(71, 5), MakeAttr(11, 1));
  EXPECT_EQ(vc.AttrAt(8, 1), MakeAttr(7, 0));
  EXPECT_EQ(vc.Line(6), "");
  EXPECT_EQ(vc.Row(7).substr(29, 19), " - QMPARCEL Menu - ");
  EXPECT_EQ(vc.out, "");
}

}  // namespace
