// End-to-end start-up: the real binary on a pty, read back through libvterm.
// First the harness itself against small shell programs, then the banner,
// the menu, the refusals, the ways out and the keys the menu dispatches.
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "board_session.h"

namespace {

// Options for a shell one-liner on the pty.
PtyOptions Shell(const std::string& script) {
  PtyOptions options;
  options.program = "/bin/sh";
  // The whole script travels as one argument, so the shell does the quoting, and a backslash meant
  // for its printf has to be doubled in the C++ literal.
  options.args = {"-c", script};
  // env is the child's whole environment, so nothing set for the test process reaches the script
  // unless it is in this map.
  options.env = TerminalEnv();
  return options;
}

// The row with its trailing blanks removed.
std::string Trimmed(const PtyProgram& p, int row) {
  std::string text = p.RowText(row);
  // On an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is
  // "". Callers rely on that to check that a row is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Escape positions count from 1 and the harness from 0: 3;5 puts "A" at column 4, row 2, and 10;20
// leaves the cursor at column 19, row 9. Code 96 is bright cyan, 8 + 6 = 14, and 44 is background
// 4. The screen is looked at only after the program has ended, so output sent just before an exit
// must still be interpreted.
TEST(PtyHarness, ColoursTextAndCursorComeThroughAfterExit) {
  PtyProgram p(Shell("printf '\\033[3;5H\\033[96;44mA\\033[0;31;1mB\\033[40mC\\033[0m\\033[10;20H'; exit 3"));
  EXPECT_EQ(p.WaitExit(), 3);
  EXPECT_FALSE(p.EndedBySignal());
  EXPECT_EQ(p.TextAt(4, 2, 3), "ABC");
  ScreenCell a = p.Cell(4, 2), b = p.Cell(5, 2), c = p.Cell(6, 2), blank = p.Cell(0, 0);
  EXPECT_EQ(a.fg, 14);
  EXPECT_EQ(a.bg, 4);
  EXPECT_FALSE(a.bold);
  // Bold and colour are kept apart: a bold red stays index 1 and isn't turned into the bright 9.
  EXPECT_EQ(b.fg, 1);
  EXPECT_TRUE(b.bold);
  EXPECT_TRUE(b.bg_default);
  // B and C may look alike on a black terminal, but code 40 sets black explicitly, while the reset
  // before B left the default. ColoursAre depends on this difference.
  EXPECT_EQ(c.bg, 0);
  EXPECT_FALSE(c.bg_default);
  EXPECT_TRUE(blank.fg_default && blank.bg_default);
  EXPECT_EQ(blank.text, " ");
  EXPECT_EQ(p.Cursor().col, 19);
  EXPECT_EQ(p.Cursor().row, 9);
  // size() counts bytes; it equals the 80 columns here only because the row is plain ASCII.
  EXPECT_EQ(p.RowText(2).size(), 80u);
}

TEST(PtyHarness, CountsEveryByteAndBellAndDecodesUtf8) {
  PtyProgram p(Shell("printf 'ab\\007\\342\\225\\223x'"));
  EXPECT_EQ(p.WaitExit(), 0);
  // Two letters, the bell, three bytes for the box character and the x make 7. The script prints
  // no newline, which the terminal driver could turn into two bytes.
  EXPECT_EQ(p.BytesReceived(), 7);
  EXPECT_EQ(p.Bells(), 1);
  EXPECT_EQ(p.TextAt(0, 0, 4), "ab╓x");
}

// The script asks for the cursor position with ESC[6n after moving to row 3, column 7. The answer,
// ESC[3;7R, is 6 bytes long, hence dd's count of 6, and the next 2 bytes are the typed keys. tr
// turns the escape byte into E so that the answer can be printed and compared as text.
TEST(PtyHarness, SentKeysReachTheProgramAndQueriesAreAnswered) {
  PtyProgram p(
      Shell("stty raw -echo; printf 'go\\033[3;7H\\033[6n'; r=$(dd bs=1 count=6 2>/dev/null);"
            "k=$(dd bs=1 count=2 2>/dev/null); printf '\\033[5;1H%s|%s' \"$(printf %s \"$r\" | tr '\\033' E)\" \"$k\";"
            "exit 7"));
  // "go" is printed after stty has run, so keys sent from here on are neither echoed nor held back
  // until a line end.
  ASSERT_TRUE(p.WaitForText(0, "go"));
  p.Send("hi");
  EXPECT_EQ(p.WaitExit(), 7);
  EXPECT_EQ(Trimmed(p, 4), "E[3;7R|hi");
}

TEST(PtyHarness, ModesAreComparedBeforeAndAfter) {
  PtyProgram untouched(Shell("true"));
  EXPECT_EQ(untouched.WaitExit(), 0);
  EXPECT_TRUE(SameModes(untouched.TermiosAtStart(), untouched.TermiosOfMaster()));

  // The modes belong to the terminal and not to the process, so what stty changed can still be
  // read after it has exited.
  PtyProgram raw(Shell("stty raw -echo"));
  EXPECT_EQ(raw.WaitExit(), 0);
  EXPECT_FALSE(SameModes(raw.TermiosAtStart(), raw.TermiosOfMaster()));
  EXPECT_NE(DescribeModeDifference(raw.TermiosAtStart(), raw.TermiosOfMaster()), "");
}

TEST(PtyHarness, SignalEndsTheProgramAndIsReportedAsSuch) {
  // exec puts sleep in the shell's place under the same pid, so the signal hits the sleeping
  // program itself and leaves no child of the shell behind.
  PtyProgram p(Shell("printf ready; exec sleep 30"));
  ASSERT_TRUE(p.WaitForText(0, "ready"));
  EXPECT_TRUE(p.Running());
  p.Signal(SIGTERM);
  EXPECT_EQ(p.WaitExit(), 128 + SIGTERM);
  EXPECT_TRUE(p.EndedBySignal());
}

TEST(PtyHarness, ResizeReachesTheProgramAndTheScreen) {
  // The trap is set before "ready" is printed; a resize sent earlier would be lost, as SIGWINCH is
  // ignored by default. A shell runs a trap only once its current command ends, so the loop sleeps
  // in short steps. stty prints rows before columns, hence "30 100" for Resize(100, 30).
  PtyProgram p(Shell("trap 'stty size; exit 0' WINCH; printf ready; while :; do sleep 0.02; done"));
  ASSERT_TRUE(p.WaitForText(0, "ready"));
  p.Resize(100, 30);
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_NE(p.FindRow("30 100"), -1) << p.ScreenText();
  EXPECT_EQ(p.RowText(29).size(), 100u);
}

TEST(PtyHarness, StdoutCanGoToAFileWhileTheTtyStaysTheTerminal) {
  TestDir dir;
  PtyOptions options = Shell("echo to-file; echo to-tty > /dev/tty");
  options.stdout_file = (dir / "out.txt").string();
  PtyProgram p(options);
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_EQ(Trimmed(p, 0), "to-tty");
  // The line end is a bare \n because the file bypasses the terminal driver, which would normally
  // send \r\n.
  EXPECT_EQ(board::ReadBytes(dir / "out.txt"), "to-file\n");
}

TEST(PtyHarness, UnderJobControlAStopStopsTheProgramAndItsStatusComesThrough) {
  PtyOptions options = Shell("printf ready; read x; exit 5");
  options.job_control = true;
  PtyProgram p(options);
  ASSERT_TRUE(p.WaitForText(0, "ready"));
  p.Signal(SIGTSTP);
  EXPECT_TRUE(p.WaitUntil([&] { return p.Stopped(); }));
  p.Signal(SIGCONT);
  // Wait for the continue to take effect before typing. The newline then completes the read that
  // the stop interrupted, and the 5 shows that the shell's own status passes through the session
  // leader.
  EXPECT_TRUE(p.WaitUntil([&] { return !p.Stopped(); }));
  p.Send("\n");
  EXPECT_EQ(p.WaitExit(), 5);
}

TEST(PtyHarness, ARunningChildIsKilledAndReapedOnDestruction) {
  // Declared outside the block so that it outlives the PtyProgram, whose destructor runs at the
  // closing brace.
  pid_t pid;
  {
    PtyProgram p(Shell("exec sleep 30"));
    pid = p.Pid();
  }
  // Signal 0 only asks whether the process exists. A killed child that nobody has waited for still
  // exists as a zombie, so ESRCH proves that it was reaped as well as killed.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(PtyHarness, AProgramThatCannotStartThrows) {
  PtyOptions options = Shell("true");
  options.program = "/nonexistent/program";
  EXPECT_THROW(PtyProgram p(options), std::runtime_error);
  // A valid program again, so that the second throw can come only from the directory.
  options.program = "/bin/sh";
  options.cwd = "/nonexistent/dir";
  EXPECT_THROW(PtyProgram p(options), std::runtime_error);
}

// ---- The program itself ----

// Box-drawing runs for the banner.
std::string Repeat(const std::string& s, int n) {
  // Takes a string and not a char because a box-drawing character is several bytes in UTF-8.
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A row of the 80-column screen: blanks, the text at col, blanks.
std::string Padded(const std::string& text, int col, int width) {
  // width is the text's size in cells, given by the caller because size() would count bytes. For
  // the banner, 8 blanks and 63 cells leave 80 - 8 - 63 = 9 blanks. col + width must not exceed
  // 80: a negative count would become a huge unsigned length and the string constructor would
  // throw.
  return std::string(col, ' ') + text + std::string(80 - col - width, ' ');
}

// Len cells from (col, row) show the colours: every cell the background, as
// an explicit index, and every non-blank one the foreground (a blank's
// foreground cannot be seen, so the renderer need not send it).
::testing::AssertionResult ColoursAre(const PtyProgram& p, int col, int row, int len, int fg, int bg) {
  for (int c = col; c < col + len; ++c) {
    ScreenCell cell = p.Cell(c, row);
    bool fg_ok = cell.text == " " || cell.fg == fg;
    if (!fg_ok || cell.bg != bg || cell.bg_default) {
      return ::testing::AssertionFailure()
             << "col " << c << " row " << row << " \"" << cell.text << "\" is " << cell.fg << " on " << cell.bg
             << (cell.bg_default ? " (default)" : "") << ", wanted " << fg << " on " << bg;
    }
  }
  return ::testing::AssertionSuccess();
}

class Startup : public BoardSession {};

TEST_F(Startup, BannerFramesTheTitleInLightCyanOnBlue) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  // A blank, the corner, 59 line characters, the other corner and a blank add up to the 63 cells
  // passed as width.
  EXPECT_EQ(p.RowText(0), Padded(" ╓" + Repeat("─", 59) + "╖ ", 8, 63));
  EXPECT_EQ(p.RowText(1), Padded(" ║       QMPARCEL v1.5  Quillmar Pre-Corvane Utility         ║ ", 8, 63));
  EXPECT_EQ(p.RowText(4), Padded(" ╙" + Repeat("─", 59) + "╜ ", 8, 63));
  // Only the frame's two sides and the blanks outside it are checked on these rows. The box starts
  // at column 8 and is 63 cells wide, so its last two cells start at 69 and the outside begins at
  // 71.
  for (int row : {2, 3}) {
    EXPECT_EQ(p.TextAt(8, row, 2), " ║") << "row " << row;
    EXPECT_EQ(p.TextAt(69, row, 2), "║ ") << "row " << row;
    EXPECT_EQ(p.TextAt(0, row, 8), std::string(8, ' ')) << "row " << row;
    EXPECT_EQ(p.TextAt(71, row, 9), std::string(9, ' ')) << "row " << row;
  }
  for (int row = 0; row < 5; ++row) EXPECT_TRUE(ColoursAre(p, 8, row, 63, 14, 4));
  // The alternate screen would vanish at exit and take the picture with it; other tests here read
  // the menu after the program has ended.
  EXPECT_FALSE(p.AltScreenUsed());
}

TEST_F(Startup, MenuShowsTitleItemsAndPromptWithTheCursorAfterIt) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  EXPECT_EQ(p.TextAt(29, 6, 19), " - QMPARCEL Menu - ");
  EXPECT_TRUE(ColoursAre(p, 29, 6, 19, 12, 7));
  const std::vector<std::string> items = {
      "   <A> Add File Flag to Single User      <C> Clear Single User File Flag",
      "   <G> Add File Flag to User Group       <D> Delete ALL File Flags",
      "   <L> List Names in a Group File        <V> View All File Flags",
      "   <N> Create New Group File List        <P> Purge a Group File List",
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Trimmed(p, 8 + i), items[i]);
  EXPECT_EQ(Trimmed(p, 13), "   <Q> Quit");
  // Trimmed drops the prompt's closing blank, so the expected text must lose its last character
  // too.
  EXPECT_EQ(Trimmed(p, e2e::kMenuPromptRow), e2e::kMenuPrompt.substr(0, e2e::kMenuPrompt.size() - 1));
  for (int row : {5, 7, 12, 14, 16, 22, 23, 24}) EXPECT_EQ(Trimmed(p, row), "") << "row " << row;
  EXPECT_TRUE(ColoursAre(p, 0, e2e::kMenuPromptRow, static_cast<int>(e2e::kMenuPrompt.size()), 14, 0));
  EXPECT_TRUE(p.Running());
}

struct Refusal {
  const char* name;
  // Called before the program starts, to spoil either the board on disk or the options. It is a
  // plain function pointer, so the lambdas in the table can't capture anything.
  void (*prepare)(const std::filesystem::path& board, PtyOptions& options);
  std::vector<std::string> lines;
};

const std::vector<std::string> kNoQmpath = {
    "Can't find QMPATH environment variable!!!",
    "Make sure you have the SET QMPATH= variable specified in your AUTOEXEC.BAT", "QMPARCEL Halting!"};
const std::vector<std::string> kNoNode = {"QMNODE.DAT Not Found!", "QMPARCEL Must Be Executed From Your QM Directory.",
                                          "QMPARCEL Terminating. . ."};
const std::vector<std::string> kBadNode = {"QMNODE.DAT not valid for QM 3.5! This version",
                                           "Of QMPARCEL will only work on Quillmar 3.5+!!!", "QMPARCEL Halting!!!!"};

// Replace the node file with one of the given size.
void NodeOfSize(const std::filesystem::path& board, size_t size) {
  // Starts from a full record and changes only its length: a smaller size cuts the end off, a
  // larger one appends zero bytes.
  std::string bytes = board::NodeRecord(board.string() + "/");
  bytes.resize(size, '\0');
  board::WriteBytes(board / "QMNODE.DAT", bytes);
}

// Test listings name the refusal, not its bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// The entries copy the line lists above during static initialisation, which runs in order of
// definition within a file, so the lists must stay above this table.
const Refusal kRefusals[] = {
    {"QmpathUnset", [](const auto&, PtyOptions& o) { o.env.erase("QMPATH"); }, kNoQmpath},
    {"QmpathEmpty", [](const auto&, PtyOptions& o) { o.env["QMPATH"] = ""; }, kNoQmpath},
    {"NoNodeFile", [](const auto& b, PtyOptions&) { std::filesystem::remove(b / "QMNODE.DAT"); }, kNoNode},
    {"NodeFile511", [](const auto& b, PtyOptions&) { NodeOfSize(b, 511); }, kBadNode},
    {"NodeFile1024", [](const auto& b, PtyOptions&) { NodeOfSize(b, 1024); }, kBadNode},
};

class StartupRefusal : public Startup, public ::testing::WithParamInterface<Refusal> {};

TEST_P(StartupRefusal, SaysWhyBelowTheBannerRingsAndEndsWithStatusZero) {
  PtyOptions options = Options();
  // Must come before the constructor: the program gets its environment when it starts, so later
  // changes to options would have no effect.
  GetParam().prepare(dir.path(), options);
  PtyProgram p(options);
  ASSERT_EQ(p.WaitExit(), 0) << p.ScreenText();
  EXPECT_NE(p.RowText(1).find("QMPARCEL v1.5"), std::string::npos);
  const std::vector<std::string>& lines = GetParam().lines;
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Trimmed(p, 7 + static_cast<int>(i)), lines[i]);
  EXPECT_EQ(Trimmed(p, 7 + static_cast<int>(lines.size())), "");
  EXPECT_EQ(p.Bells(), 1);
  // Three lines from row 7 fill rows 7 to 9, leaving the cursor on row 10. The number is fixed, so
  // a refusal with more or fewer lines would need it computed from lines.size().
  EXPECT_EQ(p.Cursor().row, 10);
  EXPECT_EQ(p.Cursor().col, 0);
  ExpectModesRestored(p);
}

INSTANTIATE_TEST_SUITE_P(Each, StartupRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class StartupQuit : public Startup, public ::testing::WithParamInterface<const char*> {};

// The menu stays on the screen and the shell's prompt gets a row of its own,
// the one below the menu's prompt.
TEST_P(StartupQuit, EndsWithStatusZeroLeavingTheMenuAndTheModesAsTheyWere) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send(GetParam());
  ASSERT_EQ(p.WaitExit(), 0);
  EXPECT_EQ(p.TextAt(0, e2e::kMenuPromptRow, static_cast<int>(e2e::kMenuPrompt.size())), e2e::kMenuPrompt);
  EXPECT_EQ(p.Cursor().row, e2e::kMenuPromptRow + 1);
  EXPECT_EQ(p.Cursor().col, 0);
  EXPECT_EQ(Trimmed(p, e2e::kMenuPromptRow + 1), "");
  EXPECT_TRUE(p.CursorVisible());
  ExpectModesRestored(p);
}

INSTANTIATE_TEST_SUITE_P(Case, StartupQuit, ::testing::Values("Q", "q"), [](const auto& param_info) {
  // The std::string makes this a comparison of text; comparing two const char* would compare
  // addresses.
  return std::string(param_info.param) == "Q" ? "Upper" : "Lower";
});

// Terminals the program cannot drive: not one byte reaches the terminal, and
// one line on standard error names TERM (shown safely) and what to set.
struct BadTerm {
  const char* name;
  const char* term;  // null: unset
  // A part of the message that must appear in the line on standard error.
  const char* says;
};

void PrintTo(const BadTerm& t, std::ostream* os) { *os << t.name; }

class StartupBadTerm : public Startup, public ::testing::WithParamInterface<BadTerm> {};

TEST_P(StartupBadTerm, DrawsNothingAndSaysOnStandardErrorWhatToSet) {
  PtyOptions options = Options();
  // Null and "" are separate cases: null removes the variable, and "" leaves it set but empty. A
  // null pointer must not be assigned to the map's std::string.
  if (GetParam().term)
    options.env["TERM"] = GetParam().term;
  else
    options.env.erase("TERM");
  // Left on the pty, the message would count as received bytes and the check for 0 below would
  // fail.
  options.stderr_file = (dir / "stderr.txt").string();
  PtyProgram p(options);
  EXPECT_EQ(p.WaitExit(), 1);
  EXPECT_EQ(p.BytesReceived(), 0);
  const std::string line = board::ReadBytes(dir / "stderr.txt");
  EXPECT_TRUE(line.starts_with("qmparcel: ")) << line;
  EXPECT_NE(line.find(GetParam().says), std::string::npos) << line;
  EXPECT_NE(line.find("TERM=xterm-256color"), std::string::npos) << line;
  // The first newline is also the last character, so there is exactly one line. For an empty file
  // both sides would be npos and this would pass; the prefix check above catches that case.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  ExpectModesRestored(p);
}

INSTANTIATE_TEST_SUITE_P(
    Each, StartupBadTerm,
    ::testing::Values(BadTerm{"Unset", nullptr, "TERM is not set"}, BadTerm{"Empty", "", "TERM is not set"},
                      BadTerm{"Dumb", "dumb", "TERM=dumb cannot move the cursor"},
                      BadTerm{"Unknown", "no-such-terminal", "TERM=no-such-terminal is not"},
                      BadTerm{"Hostile", "\x1b[2J\x1b]0;x\a", "TERM=\\x1B[2J\\x1B]0;x\\x07 is not"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Startup, StdoutRedirectedLeavesTheScreenWorkingAndTheFileEmpty) {
  PtyOptions options = Options();
  options.stdout_file = (dir / "stdout.txt").string();
  PtyProgram p(options);
  ASSERT_TRUE(AtMenu(p));
  EXPECT_EQ(Trimmed(p, 13), "   <Q> Quit");
  p.Send("Q");
  ASSERT_EQ(p.WaitExit(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "stdout.txt"));
  EXPECT_EQ(board::ReadBytes(dir / "stdout.txt"), "");
}

TEST_F(Startup, SigintAtTheMenuWritesCaretCAtTheCursorAndEndsWith255) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Signal(SIGINT);
  ASSERT_EQ(p.WaitExit(), 255) << p.ScreenText();
  // The program handles the signal and exits by itself; ended by SIGINT it would report 128 + 2 =
  // 130.
  EXPECT_FALSE(p.EndedBySignal());
  EXPECT_EQ(p.TextAt(static_cast<int>(e2e::kMenuPrompt.size()), e2e::kMenuPromptRow, 2), "^C");
  EXPECT_EQ(p.Cursor().row, e2e::kMenuPromptRow + 1);
  EXPECT_EQ(p.Cursor().col, 0);
  ExpectModesRestored(p);
}

TEST_F(Startup, F7RunsAddUserFlagAndPgDnQuits) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  // The sequence xterm sends for F7. The prompt it opens is 17 characters long, so the cursor
  // waits at column 17.
  p.Send("\x1b[18~");
  ASSERT_TRUE(p.WaitForText(6, "Enter User Name: "));
  EXPECT_EQ(p.Cursor().col, 17);

  // A second copy on the same board, started while the first still waits at its name prompt.
  PtyProgram q(Options());
  ASSERT_TRUE(AtMenu(q));
  q.Send("\x1b[6~");
  EXPECT_EQ(q.WaitExit(), 0);
  ExpectModesRestored(q);
}

TEST_F(Startup, UpArrowOnlyRedrawsTheMenu) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send("\x1b[A");
  // Nothing on screen marks "the key was read and ignored": give it time to
  // go wrong, then prove the menu still takes a key.
  p.Pump(milliseconds{300});
  EXPECT_TRUE(p.Running());
  EXPECT_TRUE(AtMenu(p));
  EXPECT_EQ(Trimmed(p, 8), "   <A> Add File Flag to Single User      <C> Clear Single User File Flag");
  // Had the arrow started a command, this key would have gone to that command's prompt and A's
  // prompt would not appear.
  p.Send("a");
  EXPECT_TRUE(p.WaitForText(6, "Enter User Name: "));
}

TEST_F(Startup, AltF9FoldsToPurgeGroup) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  // In xterm's coding 20 is F9 and the modifier 3 is 1 + 2, where 2 stands for Alt.
  p.Send("\x1b[20;3~");
  EXPECT_TRUE(p.WaitUntil([&] { return p.FindRow("Enter the Group File You Wish to Purge: [1..5]? ") != -1; }));
}

TEST_F(Startup, NodeFileIsFoundWhateverItsCaseOnDisk) {
  // The upper-case file has to go first; with both on disk, finding the exact name would prove
  // nothing about case.
  std::filesystem::remove(dir / "QMNODE.DAT");
  board::WriteBoard(dir.path(), {.node_name = "qmnode.dat"});
  PtyProgram p(Options());
  EXPECT_TRUE(AtMenu(p));
}

}  // namespace
