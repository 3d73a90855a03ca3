// How many bytes the program sends its terminal, counted on the pty: the
// start-up frame, a redraw that changes nothing, and the way back from V.
// Byte counts, not times: they hold on a machine of any speed.
#include <string>

#include "board_session.h"

namespace {

constexpr int kPauseRow = 8;  // V's "Press Any Key" on an empty list

// Measured with xterm-256color in a UTF-8 locale: 1,026 bytes to the first
// full menu and 416 back from V; the bounds leave a margin for small changes
// of layout, not for sending cells that did not change.
constexpr long kStartupBound = 1200;
constexpr long kBackFromViewBound = 500;
constexpr long kIgnoredKeyBound = 16;

class OutputBytes : public BoardSession {
 protected:
  static ::testing::AssertionResult AtViewPause(PtyProgram& p) {
    return p.WaitUntil([&] {
      return p.RowText(6).starts_with("Entries: 0") && p.RowText(kPauseRow).starts_with("Press Any Key") &&
             p.Cursor().row == kPauseRow + 1 && p.Cursor().col == 0;
    });
  }

  // Bytes sent from the menu until V's pause is up, the keys typed at the menu.
  long BytesToViewPause(std::string_view keys) {
    PtyProgram p(Options());
    EXPECT_TRUE(AtMenu(p));
    const long before = p.BytesReceived();
    p.Send(keys);
    EXPECT_TRUE(AtViewPause(p));
    return p.BytesReceived() - before;
  }
};

TEST_F(OutputBytes, StartupToTheFullMenuStaysUnderItsBound) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  EXPECT_LE(p.BytesReceived(), kStartupBound);
}

// An ignored key redraws an identical menu. Nothing on screen shows that it
// was read, so it is followed by V, and what V alone costs is taken off.
TEST_F(OutputBytes, AnIgnoredKeyAtTheMenuSendsAtMost16Bytes) {
  const long view_alone = BytesToViewPause("V");
  for (std::string key : {"X", "1", "\r", "\x1b[A"}) {  // Up arrow is two keys: 0, then its scan code
    const long with_key = BytesToViewPause(key + "V");
    EXPECT_LE(with_key - view_alone, kIgnoredKeyBound) << "key " << testing::PrintToString(key);
  }
}

TEST_F(OutputBytes, BackFromViewToTheMenuStaysUnderItsBound) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send("V");
  ASSERT_TRUE(AtViewPause(p));
  const long before = p.BytesReceived();
  p.Send(" ");
  ASSERT_TRUE(AtMenu(p));
  EXPECT_LE(p.BytesReceived() - before, kBackFromViewBound);
}

}  // namespace
