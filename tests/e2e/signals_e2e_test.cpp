// Signals delivered to the real binary on a pty: the Ctrl-Break signals and
// SIGTERM end it with "^C" and status 255 wherever it waits, SIGHUP ends it
// without touching a file or the screen, and a resize redraws the picture.
// In every case the terminal's modes are put back as they were.
#include <signal.h>

#include <filesystem>
#include <map>
#include <string>

#include "board_session.h"

namespace {

namespace fs = std::filesystem;

const std::string kNamePrompt = "Enter User Name: ";
const std::string kBannerTitle = " ║       QMPARCEL v1.5  Quillmar Pre-Corvane Utility         ║ ";

class Signals : public BoardSession {
 protected:
  void SetUp() override {
    BoardSession::SetUp();
    dir.Write("QMRL.LST", e2e::Entry("SYSOP", "A.ZIP", "NO"));
    dir.Write("QMRLGRP.1", "Ann\r\n");
  }
  // From the menu into A's name prompt, with a few letters typed; the cursor after them.
  static ::testing::AssertionResult InNamePrompt(PtyProgram& p) {
    p.Send("a");
    p.Send("bob");
    return p.WaitUntil([&] {
      return p.TextAt(0, 6, 20) == kNamePrompt + "bob" && p.Cursor().row == 6 && p.Cursor().col == 20;
    });
  }
  // The modes as they were, and the cursor shown again.
  static void ExpectModesRestored(const PtyProgram& p) {
    BoardSession::ExpectModesRestored(p);
    EXPECT_TRUE(p.CursorVisible());
  }
  // Every file of the board: its bytes and when it was last written.
  std::map<std::string, std::pair<std::string, fs::file_time_type>> Files() const {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      files[entry.path().filename().string()] = {board::ReadBytes(entry.path()), entry.last_write_time()};
    return files;
  }
};

struct Ending {
  const char* name;
  int signo;
  bool in_prompt;  // at A's name prompt rather than the menu
};

// Test names and messages name the case, not its bytes.
void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

class EndingSignal : public Signals, public ::testing::WithParamInterface<Ending> {};

TEST_P(EndingSignal, WritesCaretCAtTheCursorAndEndsWith255) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  if (GetParam().in_prompt) {
    ASSERT_TRUE(InNamePrompt(p));
  }
  const CursorPos at = p.Cursor();
  p.Signal(GetParam().signo);
  ASSERT_EQ(p.WaitExit(), 255) << p.ScreenText();
  EXPECT_FALSE(p.EndedBySignal());
  EXPECT_EQ(p.TextAt(at.col, at.row, 2), "^C");
  EXPECT_EQ(p.Cursor().row, at.row + 1);
  EXPECT_EQ(p.Cursor().col, 0);
  EXPECT_NE(p.RowText(1).find("QMPARCEL v1.5"), std::string::npos) << "the screen was cleared";
  ExpectModesRestored(p);
}

INSTANTIATE_TEST_SUITE_P(Each, EndingSignal,
                         ::testing::Values(Ending{"SigintAtMenu", SIGINT, false}, Ending{"SigintInPrompt", SIGINT, true},
                                           Ending{"SigquitAtMenu", SIGQUIT, false},
                                           Ending{"SigquitInPrompt", SIGQUIT, true},
                                           Ending{"SigtermAtMenu", SIGTERM, false},
                                           Ending{"SigtermInPrompt", SIGTERM, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class Hangup : public Signals, public ::testing::WithParamInterface<bool> {};

TEST_P(Hangup, EndsWith255WithoutTouchingAFileOrTheScreen) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  if (GetParam()) {
    ASSERT_TRUE(InNamePrompt(p));
  }
  p.Pump(milliseconds{50});  // let anything still on its way arrive
  const auto files = Files();
  const std::string screen = p.ScreenText();
  p.Signal(SIGHUP);
  ASSERT_EQ(p.WaitExit(), 255) << p.ScreenText();
  EXPECT_FALSE(p.EndedBySignal());
  EXPECT_EQ(Files(), files);
  EXPECT_EQ(p.ScreenText(), screen);
  ExpectModesRestored(p);
}

INSTANTIATE_TEST_SUITE_P(Where, Hangup, ::testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "InPrompt" : "AtMenu"; });

// The banner's title row and the whole menu, as they stand on an 80 by 25 screen.
::testing::AssertionResult WholePicture(const PtyProgram& p) {
  const std::string items[] = {
      "   <A> Add File Flag to Single User      <C> Clear Single User File Flag",
      "   <G> Add File Flag to User Group       <D> Delete ALL File Flags",
      "   <L> List Names in a Group File        <V> View All File Flags",
      "   <N> Create New Group File List        <P> Purge a Group File List",
  };
  if (p.TextAt(8, 1, 63) != kBannerTitle) return ::testing::AssertionFailure() << "banner: " << p.RowText(1);
  if (p.TextAt(29, 6, 19) != " - QMPARCEL Menu - ") return ::testing::AssertionFailure() << "title";
  for (int i = 0; i < 4; ++i)
    if (p.TextAt(0, 8 + i, static_cast<int>(items[i].size())) != items[i])
      return ::testing::AssertionFailure() << "item row " << 8 + i << ": " << p.RowText(8 + i);
  if (p.TextAt(0, 13, 11) != "   <Q> Quit") return ::testing::AssertionFailure() << "quit row";
  if (p.TextAt(0, e2e::kMenuPromptRow, static_cast<int>(e2e::kMenuPrompt.size())) != e2e::kMenuPrompt)
    return ::testing::AssertionFailure() << "prompt row";
  return ::testing::AssertionSuccess();
}

TEST_F(Signals, ResizeToSmallerAndBackRedrawsTheWholePicture) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  ASSERT_TRUE(WholePicture(p));
  const long before = p.BytesReceived();
  p.Resize(60, 20);
  // The program draws again for the new size; what fits is the left 60
  // columns of the banner and of the menu.
  ASSERT_TRUE(p.WaitUntil([&] { return p.BytesReceived() > before; }));
  p.Pump(milliseconds{50});
  EXPECT_EQ(p.TextAt(8, 1, 11), " ║       QM");
  EXPECT_EQ(p.TextAt(0, 8, 60), std::string("   <A> Add File Flag to Single User      <C> Clear Single User File Flag").substr(0, 60));
  EXPECT_EQ(p.Cursor().row, e2e::kMenuPromptRow);
  p.Resize(80, 25);
  // The terminal lost what stood beyond the small screen: only a redraw brings it back.
  EXPECT_FALSE(WholePicture(p));
  EXPECT_TRUE(p.WaitUntil([&] { return WholePicture(p); })) << WholePicture(p).message();
  EXPECT_EQ(p.Cursor().row, e2e::kMenuPromptRow);
  EXPECT_EQ(p.Cursor().col, static_cast<int>(e2e::kMenuPrompt.size()));
  p.Send("a");
  EXPECT_TRUE(p.WaitForText(6, kNamePrompt));
  p.Send("\r");
  EXPECT_TRUE(p.WaitUntil([&] { return p.FindRow("Press Any Key to Continue. . .") >= 0; }));
  p.Send("q");
  ASSERT_TRUE(AtMenu(p));
  p.Send("q");
  EXPECT_EQ(p.WaitExit(), 0);
  ExpectModesRestored(p);
}

}  // namespace
