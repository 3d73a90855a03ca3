// Signals delivered to the real binary on a pty: the Ctrl-Break signals,
// SIGTERM and the signals that end it like SIGTERM end it with "^C" and
// status 255 wherever it waits, as the Ctrl-\ key does; SIGHUP ends it
// without touching a file or the screen; a crash ends it as the signal
// would; a stop gives the shell its terminal back until SIGCONT; a resize,
// Ctrl-L and a continue redraw the picture. In every case the terminal's
// modes are put back as they were. Also: pastes are not keys, and a
// terminal that reads nothing does not keep the program from ending.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "board_session.h"
#include "common/board_lock_file.h"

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
    return p.WaitUntil(
        [&] { return p.TextAt(0, 6, 20) == kNamePrompt + "bob" && p.Cursor().row == 6 && p.Cursor().col == 20; });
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

INSTANTIATE_TEST_SUITE_P(
    Each, EndingSignal,
    ::testing::Values(Ending{"SigintAtMenu", SIGINT, false}, Ending{"SigintInPrompt", SIGINT, true},
                      Ending{"SigquitAtMenu", SIGQUIT, false}, Ending{"SigquitInPrompt", SIGQUIT, true},
                      Ending{"SigtermAtMenu", SIGTERM, false}, Ending{"SigtermInPrompt", SIGTERM, true},
                      Ending{"Sigusr1AtMenu", SIGUSR1, false}, Ending{"SigalrmInPrompt", SIGALRM, true},
                      Ending{"SigxcpuAtMenu", SIGXCPU, false}),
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
  EXPECT_EQ(p.TextAt(0, 8, 60),
            std::string("   <A> Add File Flag to Single User      <C> Clear Single User File Flag").substr(0, 60));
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

namespace {

struct NamedSignal {
  const char* name;
  int signo;
};

void PrintTo(const NamedSignal& c, std::ostream* os) { *os << c.name; }

class CrashSignal : public Signals, public ::testing::WithParamInterface<NamedSignal> {};

TEST_P(CrashSignal, RestoresTheTerminalThenEndsAsTheSignalWould) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  ASSERT_TRUE(InNamePrompt(p));
  p.Signal(GetParam().signo);
  EXPECT_EQ(p.WaitExit(), 128 + GetParam().signo);
  EXPECT_TRUE(p.EndedBySignal());
  ExpectModesRestored(p);
}

INSTANTIATE_TEST_SUITE_P(Each, CrashSignal,
                         ::testing::Values(NamedSignal{"Sigsegv", SIGSEGV}, NamedSignal{"Sigabrt", SIGABRT},
                                           NamedSignal{"Sigbus", SIGBUS}, NamedSignal{"Sigfpe", SIGFPE},
                                           NamedSignal{"Sigill", SIGILL}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

const std::string kGroupPrompt = "Enter the Group File You Wish to Purge: [1..5]? ";

// P reached by an accidental Down arrow, and no group wanted: Ctrl-\ leaves.
TEST_F(Signals, CtrlBackslashAtAGroupPromptIsCtrlBreak) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send("\x1b[B");
  ASSERT_TRUE(Shows(p, kGroupPrompt));
  const CursorPos at = p.Cursor();
  p.Send("\x1c");
  ASSERT_EQ(p.WaitExit(), 255) << p.ScreenText();
  EXPECT_EQ(p.TextAt(at.col, at.row, 2), "^C");
  EXPECT_EQ(p.Cursor().row, at.row + 1);
  EXPECT_EQ(p.Cursor().col, 0);
  EXPECT_TRUE(board::ReadBytes(dir / "QMRLGRP.1") == "Ann\r\n");
  ExpectModesRestored(p);
}

// Keys typed ahead of Ctrl-\ go with it, as Ctrl-Break emptied the PC's
// keyboard buffer: "d" and "y" sent together with it never delete the list.
TEST_F(Signals, CtrlBackslashDropsTheKeysTypedBeforeIt) {
  const std::string list = board::ReadBytes(dir / "QMRL.LST");
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send("dy\x1c");
  ASSERT_EQ(p.WaitExit(), 255) << p.ScreenText();
  EXPECT_EQ(p.TextAt(static_cast<int>(e2e::kMenuPrompt.size()), e2e::kMenuPromptRow, 2), "^C");
  EXPECT_EQ(p.FindRow("[y/n]"), -1);
  EXPECT_EQ(board::ReadBytes(dir / "QMRL.LST"), list);
}

// What someone else wrote over the picture, as wall or a shell would.
const std::string kForeignBytes = "\x1b[0m\x1b[2J\x1b[3;5HBroadcast message from root: going down";

// Waiting for another copy to let go of the board, the program reads no
// key, yet a continue after a stop redraws the picture at once, and the
// Ctrl-\ key ends the wait.
TEST_F(Signals, AWaitForAnotherCopyRepaintsAfterAStopAndEndsOnCtrlBackslash) {
  PtyOptions options = Options();
  options.job_control = true;
  PtyProgram p(options);
  ASSERT_TRUE(AtMenu(p));
  const int held = lockfile::Hold(dir.path());
  ASSERT_GE(held, 0);
  p.Send("d");
  ASSERT_TRUE(Shows(p, "[y/n]? "));
  p.Send("y");
  ASSERT_TRUE(Shows(p, "Another Copy of QMPARCEL is Working on This Board. Please Wait. . ."));
  const std::string screen = p.ScreenText();
  p.Signal(SIGTSTP);
  ASSERT_TRUE(p.WaitUntil([&] { return p.Stopped(); }));
  p.Scribble(kForeignBytes);
  p.Signal(SIGCONT);
  EXPECT_TRUE(p.WaitUntil([&] { return p.ScreenText() == screen; }, milliseconds{1000})) << p.ScreenText();
  p.Send("\x1c");
  EXPECT_EQ(p.WaitExit(milliseconds{1000}), 255) << p.ScreenText();
  close(held);
  EXPECT_NE(p.FindRow("^C"), -1) << p.ScreenText();
  EXPECT_TRUE(std::filesystem::exists(dir / "QMRL.LST"));
  ExpectModesRestored(p);
}

// On an 80x24 terminal (xterm's, tmux's and PuTTY's default) the wait's
// notice stands on row 24, the last one shown, and is gone again however
// the wait ends: the other copy done, or Ctrl-\.
TEST_F(Signals, AWaitNoticeStandsOnTheLastRowOfA24RowTerminalAndGoesWithTheWait) {
  constexpr int kLastRow = 23;
  const std::string notice = "Another Copy of QMPARCEL is Working on This Board. Please Wait. . .";
  for (const bool break_key : {false, true}) {
    SCOPED_TRACE(break_key ? "Ctrl-\\ ends the wait" : "the other copy lets go");
    PtyOptions options = Options();
    options.rows = 24;
    PtyProgram p(options);
    ASSERT_TRUE(AtMenu(p));
    const int held = lockfile::Hold(dir.path());
    ASSERT_GE(held, 0);
    p.Send("d");
    ASSERT_TRUE(Shows(p, "[y/n]? "));
    p.Send("y");
    ASSERT_TRUE(p.WaitForText(kLastRow, notice)) << p.ScreenText();
    if (break_key) {
      p.Send("\x1c");
      EXPECT_EQ(p.WaitExit(), 255) << p.ScreenText();
    } else {
      close(held);
      EXPECT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
    }
    EXPECT_EQ(p.FindRow(notice), -1) << p.ScreenText();
    if (break_key) close(held);
  }
}

// Ctrl-L is the terminal's own key: at D's y/n question it redraws and is no
// answer (an answer would have moved on to the pause).
TEST_F(Signals, CtrlLRepaintsWhatOthersWroteOverAndIsNoKeyOfTheProgram) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send("d");
  ASSERT_TRUE(Shows(p, "[y/n]? "));
  const CursorPos at = p.Cursor();
  const std::string screen = p.ScreenText();
  p.Scribble(kForeignBytes);
  ASSERT_NE(p.ScreenText(), screen);
  p.Send("\x0c");
  EXPECT_TRUE(p.WaitUntil([&] { return p.ScreenText() == screen; }));
  EXPECT_EQ(p.Cursor().col, at.col);
  EXPECT_EQ(p.Cursor().row, at.row);
  p.Pump(milliseconds{100});
  EXPECT_EQ(p.FindRow("Press Any Key"), -1);
  p.Send("n");
  EXPECT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
  EXPECT_TRUE(std::filesystem::exists(dir / "QMRL.LST"));
}

TEST_F(Signals, AStopGivesTheShellItsTerminalAndAContinueTakesItBackAndRepaints) {
  PtyOptions options = Options();
  options.job_control = true;
  PtyProgram p(options);
  ASSERT_TRUE(AtMenu(p));
  ASSERT_TRUE(InNamePrompt(p));
  const std::string screen = p.ScreenText();
  p.Signal(SIGTSTP);
  ASSERT_TRUE(p.WaitUntil([&] { return p.Stopped(); }));
  p.Pump(milliseconds{50});
  ExpectModesRestored(p);
  p.Scribble(kForeignBytes);  // the shell's "Stopped" and whatever ran meanwhile
  p.Signal(SIGCONT);
  EXPECT_TRUE(p.WaitUntil([&] { return p.ScreenText() == screen; }));
  EXPECT_FALSE(SameModes(p.TermiosAtStart(), p.TermiosOfMaster())) << "raw mode is back";
  EXPECT_EQ(p.Cursor().col, 20);
  p.Send("\x08\x08\x08sysop\r");  // the line read goes on where it was
  EXPECT_TRUE(Shows(p, "File To Send: "));
  p.Signal(SIGINT);
  EXPECT_EQ(p.WaitExit(), 255);
  ExpectModesRestored(p);
}

// The terminal stops reading (a stalled ssh link) while the program has a
// lot to draw: SIGTERM, SIGHUP and Ctrl-Break still end it, promptly, with
// the modes put back.
class StalledTerminal : public Signals, public ::testing::WithParamInterface<NamedSignal> {};

TEST_P(StalledTerminal, EndsTheProgramWithinASecond) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send(std::string(400, '\x0c'));  // each a whole repaint: far more than the terminal buffers
  std::this_thread::sleep_for(milliseconds{300});
  const long before = p.BytesReceived();
  ASSERT_TRUE(p.Running());
  const auto start = std::chrono::steady_clock::now();
  p.Signal(GetParam().signo);
  EXPECT_EQ(p.WaitExitWithoutReading(milliseconds{1000}), 255);
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds{1000});
  EXPECT_EQ(p.BytesReceived(), before);  // nothing was read meanwhile
  ExpectModesRestored(p);
}

INSTANTIATE_TEST_SUITE_P(Each, StalledTerminal,
                         ::testing::Values(NamedSignal{"Sigterm", SIGTERM}, NamedSignal{"Sighup", SIGHUP},
                                           NamedSignal{"Sigint", SIGINT}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Pasted text never acts as keys: at the menu "study" would run D and answer
// y; at a y/n question "y" would answer it. Only a line read takes it, as
// typed characters without its line ends.
struct Paste {
  const char* name;
  std::string keys;    // typed before the paste
  std::string prompt;  // the prompt the paste lands at
  std::string pasted;
  std::string echo;  // what then stands after the prompt
};

void PrintTo(const Paste& c, std::ostream* os) { *os << c.name; }

class Pasting : public Signals, public ::testing::WithParamInterface<Paste> {};

TEST_P(Pasting, ReachesOnlyALineReadAndNeverAnswersOrRunsACommand) {
  const std::string list = board::ReadBytes(dir / "QMRL.LST");
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send(GetParam().keys);
  ASSERT_TRUE(Shows(p, GetParam().prompt));
  const int row = p.FindRow(GetParam().prompt);
  const int col = static_cast<int>(p.RowText(row).find(GetParam().prompt) + GetParam().prompt.size());
  p.Send("\x1b[200~" + GetParam().pasted + "\x1b[201~");
  p.Pump(milliseconds{300});
  const std::string after = GetParam().prompt + GetParam().echo;
  EXPECT_EQ(p.TextAt(col - static_cast<int>(GetParam().prompt.size()), row, static_cast<int>(after.size()) + 1),
            after + " ");
  EXPECT_EQ(p.Cursor().row, row);
  EXPECT_EQ(p.Cursor().col, col + static_cast<int>(GetParam().echo.size()));
  EXPECT_EQ(p.FindRow("Press Any Key"), -1);
  EXPECT_EQ(board::ReadBytes(dir / "QMRL.LST"), list);
  p.Signal(SIGINT);
  EXPECT_EQ(p.WaitExit(), 255);
}

INSTANTIATE_TEST_SUITE_P(Where, Pasting,
                         ::testing::Values(Paste{"AtTheMenu", "", std::string(e2e::kMenuPrompt), "study", ""},
                                           Paste{"AtTheMenuWithLineEnds", "", std::string(e2e::kMenuPrompt),
                                                 "Top 10\r\ntips\r", ""},
                                           Paste{"AtAYesNoAnswer", "d", "[y/n]? ", "y", ""},
                                           Paste{"AtANamePrompt", "a", kNamePrompt, "sys\r\n\top", "sysop"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// `qmparcel | true`: the fatal report's line meets a pipe nobody reads; the
// operator's sentence still comes, and the status is still the error's. The
// node file's directory fills its 255 bytes with bytes an 8-bit terminal
// acts on (0x9B is its CSI): the sentence shows them as \xNN and names the
// file as it was looked up, its first 79 characters.
TEST_F(Signals, AFatalReportIntoABrokenPipeKeepsTheSentenceAndTheStatus) {
  std::string user_dir =
      "/nonexistent-qmparcel-dir/\x9b"
      "2J\xff\x1b"
      "c/";
  user_dir.resize(255, 'D');
  dir.Write("QMNODE.DAT", board::NodeRecord(user_dir));
  PtyOptions options = Options();
  options.stdout_broken_pipe = true;
  options.stderr_file = (dir / "stderr.txt").string();
  PtyProgram p(options);
  ASSERT_TRUE(AtMenu(p));
  p.Send("asysop\r");
  EXPECT_EQ(p.WaitExit(), 103);
  EXPECT_FALSE(p.EndedBySignal());
  const std::string sentence = board::ReadBytes(dir / "stderr.txt");
  const std::string shown = "/nonexistent-qmparcel-dir/\\x9B2J\\xFF\\x1Bc/" + std::string(79 - 33, 'D') +
                            " (cut to 79 of its 266 characters, as DOS cut every name)";
  EXPECT_TRUE(sentence.starts_with("qmparcel: could not ")) << sentence;
  EXPECT_NE(sentence.find(" " + shown + ": "), std::string::npos) << sentence;
  EXPECT_NE(sentence.find("(error 103)"), std::string::npos) << sentence;
  EXPECT_TRUE(std::all_of(sentence.begin(), sentence.end(), [](char c) { return c == '\n' || (c >= 32 && c < 127); }))
      << sentence;
  ExpectModesRestored(p);
}

}  // namespace
