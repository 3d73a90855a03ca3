// The start-up check of the board (QMPATH, the node file) and the user-name
// index lookup, on boards in temporary directories.
#include <cstdlib>

#include "board_test_fixture.h"
#include "console/screen_board.h"
#include "core/user_index.h"
#include "screen/check_host_setup.h"
#include "test_board.h"

namespace {

// A 512-byte node file (or of another size) naming a user-file directory.
std::string NodeFile(std::string_view user_dir, size_t size = 512) {
  std::string node(18, '\0');
  // The length goes into a single byte, so user_dir must stay within 255 characters.
  node += static_cast<char>(user_dir.size());
  node += user_dir;
  node.resize(size, '\0');
  return node;
}

class HostSetupTest : public BoardTest {
 protected:
  // The environment belongs to the whole process, so a QMPATH left set would reach the tests that
  // run later. The lower-case name is cleared too because one case below sets it.
  void TearDown() override {
    unsetenv("QMPATH");
    unsetenv("qmpath");
    BoardTest::TearDown();
  }
};

const char* const kNoPath =
    "Can't find QMPATH environment variable!!!\n"
    "Make sure you have the SET QMPATH= variable specified in your AUTOEXEC.BAT\n"
    "QMPARCEL Halting!\n";
const char* const kNoNode =
    "QMNODE.DAT Not Found!\nQMPARCEL Must Be Executed From Your QM Directory.\nQMPARCEL Terminating. . .\n";
const char* const kOldBoard =
    "QMNODE.DAT not valid for QM 3.5! This version\nOf QMPARCEL will only work on Quillmar 3.5+!!!\n"
    "QMPARCEL Halting!!!!\n";

TEST_F(HostSetupTest, RefusalsEndWithStatusZeroAndOneBell) {
  struct {
    const char* what;
    const char* env_name;  // nullptr: not set
    std::string value;
    std::string node;  // "-" for none
    const char* message;
  } const cases[] = {
      {"unset", nullptr, "", "-", kNoPath},
      {"empty", "QMPATH", "", "-", kNoPath},
      {"name in lower case", "qmpath", ".", NodeFile(""), kNoPath},
      {"no node file", "QMPATH", ".", "-", kNoNode},
      {"wrong directory", "QMPATH", "./nowhere", "-", kNoNode},
      {"trailing blank kept", "QMPATH", ". ", NodeFile(""), kNoNode},
      {"511 bytes", "QMPATH", ".", NodeFile("", 511), kOldBoard},
      {"513 bytes", "QMPATH", ".", NodeFile("", 513), kOldBoard},
      {"1024 bytes", "QMPATH", ".", NodeFile("", 1024), kOldBoard},
  };
  for (const auto& c : cases) {
    // Each row starts with no node file and neither variable set. A row with nullptr or "-" sets
    // nothing itself and would otherwise inherit what the row before it left.
    fs::remove("QMNODE.DAT");
    unsetenv("QMPATH");
    unsetenv("qmpath");
    if (c.env_name) setenv(c.env_name, c.value.c_str(), 1);
    if (c.node != "-") WriteFile("QMNODE.DAT", c.node);
    // A new console per row starts the bell count at zero and puts the refusal at the very start
    // of AllText.
    VirtualConsole fresh;
    // 0 is the exit status of a refusal; the tests below expect -1 from Run when the board is
    // accepted.
    EXPECT_EQ(Run(CheckHostSetup), 0) << c.what;
    // Only as many characters as the message has are compared, so text after it does not fail the
    // row.
    EXPECT_EQ(fresh.AllText().substr(0, std::string(c.message).size()), c.message) << c.what;
    EXPECT_EQ(fresh.bells, 1) << c.what;
  }
}

// Both nodes exist under a matching name, yet the operator sees the same sentence as for a missing
// file.
TEST_F(HostSetupTest, ReadOnlyOrDirectoryNodeFileIsNotFound) {
  setenv("QMPATH", dir_.c_str(), 1);
  WriteFile("QMNODE.DAT", NodeFile(""));
  MakeReadOnly("QMNODE.DAT");
  EXPECT_EQ(Run(CheckHostSetup), 0);
  EXPECT_EQ(vc.Line(1), "QMNODE.DAT Not Found!");
  // The file has to go first, so that the directory, named in lower case, is the one entry the
  // lookup can match.
  fs::remove("QMNODE.DAT");
  fs::create_directory("qmnode.dat");
  VirtualConsole fresh;
  EXPECT_EQ(Run(CheckHostSetup), 0);
  EXPECT_EQ(fresh.Line(1), "QMNODE.DAT Not Found!");
}

// The refusal stays the DOS one; the operator is told the cause when it is
// not simply a missing file: a read-only node file, a directory in its
// place, a name that the 79 characters cut.
TEST_F(HostSetupTest, ANodeFileRefusedForAnotherCauseThanMissingLeavesTheSentence) {
  const std::string node = dir_.string() + "\\QMNODE.DAT";
  // The 80 letters alone exceed the 79 characters kept, so the cut falls inside the directory part
  // and the file name is lost whole. The full length in the note adds 11, for the backslash and
  // the ten characters of QMNODE.DAT.
  const fs::path deep = dir_ / std::string(80, 'd');
  const struct {
    const char* what;
    std::string qmpath;
    // A plain function pointer takes only lambdas without captures, which is why the directory
    // comes in as an argument.
    void (*lay)(const fs::path& dir);
    std::string note;  // empty: none
  } cases[] = {
      {"missing", dir_.string(), [](const fs::path&) {}, ""},
      {"read-only", dir_.string(),
       [](const fs::path& dir) {
         board::WriteBytes(dir / "QMNODE.DAT", NodeFile(""));
         chmod((dir / "QMNODE.DAT").c_str(), 0444);
       },
       "qmparcel: could not open " + node + ": access denied (error 5): the file is read-only.\n"},
      {"a directory", dir_.string(), [](const fs::path& dir) { fs::create_directory(dir / "QMNODE.DAT"); },
       "qmparcel: could not open " + node + ": access denied (error 5): Is a directory.\n"},
      {"cut to 79 characters", deep.string(), [](const fs::path&) {},
       "qmparcel: could not open " + (deep.string() + "\\QMNODE.DAT").substr(0, 79) + " (cut to 79 of its " +
           std::to_string(deep.string().size() + 11) +
           " characters, as DOS cut every name): file not found (error 2): No such file or directory.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The row before may have left a read-only file or a directory here. remove_all takes either,
    // and does not fail when there is nothing.
    fs::remove_all(dir_ / "QMNODE.DAT");
    c.lay(dir_);
    setenv("QMPATH", c.qmpath.c_str(), 1);
    TestBoard test;
    HostRefusal refusal = HostRefusal::None;
    // A refusal is not a failed Outcome: the call itself succeeds and the reason comes back
    // through refusal.
    EXPECT_TRUE(CheckHost(test.board, refusal).ok());
    EXPECT_EQ(refusal, HostRefusal::NoNodeFile);
    // An empty note in the table means that no note at all was heard, not that one empty note was.
    EXPECT_EQ(test.heard.notes, c.note.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.note});
  }
}

TEST_F(HostSetupTest, TakesTheUserDirectoryVerbatimFromAnyCaseOfNodeFile) {
  setenv("QMPATH", (dir_.string() + "\\").c_str(), 1);  // two separators in a row still resolve
  WriteFile("qmnode.Dat", NodeFile("C:\\QM\\USERS\\"));
  EXPECT_EQ(Run(CheckHostSetup), -1);
  EXPECT_EQ(DataPath.str(), dir_.string() + "\\");
  EXPECT_EQ(UserDataPath.str(), "C:\\QM\\USERS\\");
  // The second run must replace the directory taken by the first; a value left over from it would
  // show here.
  WriteFile("qmnode.Dat", NodeFile(""));
  EXPECT_EQ(Run(CheckHostSetup), -1);
  EXPECT_EQ(UserDataPath.str(), "");
}

// The board's directory is QMPATH's as the file layer finds it (through a
// drive letter too), by device and inode: started anywhere else, the screen
// refuses in the DOS program's words, rings once, and names both directories
// after the end.
TEST_F(HostSetupTest, ABoardThatIsNotTheCurrentDirectoryIsRefused) {
  TestDir board;
  // Both directories get a valid node file, so a refusal can come only from comparing the
  // directories, not from a missing or wrong-sized file.
  board::WriteBytes(board / "QMNODE.DAT", NodeFile(""));
  WriteFile("QMNODE.DAT", NodeFile(""));
  const struct {
    const char* what;
    // In the last row Q: stands for the parent of dir_ and the path adds the last component: with
    // dir_ at /tmp/x, Q: is /tmp and Q:\x leads back to /tmp/x.
    std::string qmpath, drive;  // drive: QMPARCEL_DRIVE_Q, "" unset
    bool refused;
  } cases[] = {
      {"QMPATH here", dir_.string(), "", false},
      {"QMPATH elsewhere", board.path().string(), "", true},
      {"a drive mapped here", "Q:\\", dir_.string(), false},
      {"a drive mapped elsewhere", "q:", board.path().string(), true},
      {"a folder of a drive", "Q:\\" + dir_.filename().string(), dir_.parent_path().string(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setenv("QMPATH", c.qmpath.c_str(), 1);
    // A row without a drive must remove the mapping, or it would run with the one an earlier row
    // set.
    if (c.drive.empty())
      unsetenv("QMPARCEL_DRIVE_Q");
    else
      setenv("QMPARCEL_DRIVE_Q", c.drive.c_str(), 1);
    VirtualConsole fresh;
    EXPECT_EQ(Run(CheckHostSetup), c.refused ? 0 : -1);
    if (!c.refused) {
      EXPECT_EQ(fresh.bells, 0);
      EXPECT_EQ(fresh.err, "");
      continue;
    }
    // 76 is the length of the two lines with their line ends, 50 and 26.
    EXPECT_EQ(fresh.AllText().substr(0, 76),
              "QMPARCEL Must Be Executed From Your QM Directory.\nQMPARCEL Terminating. . .\n");
    EXPECT_EQ(fresh.bells, 1);
    const std::string other = board.path().string();
    EXPECT_EQ(fresh.err, "qmparcel: started in " + dir_.string() + ", but the board's directory (QMPATH) is " + other +
                             ", where the board reads the flag list and the group files; cd " + other +
                             " and start qmparcel there.\n");
  }
  // TearDown clears QMPATH and qmpath but not this variable, and the last row leaves it set.
  unsetenv("QMPARCEL_DRIVE_Q");
}

using UserIndexTest = BoardTest;

// Whether the index holds name, the lookup done.
bool Holds(std::string_view name) {
  // Whether the lookup worked and whether the name is there are separate answers: an absent name
  // still gives an ok Outcome.
  bool found = false;
  EXPECT_TRUE(UserExists(ScreenBoard(), name, found).ok());
  return found;
}

// The same question put to the whole index read into a set. The table below runs through both
// ways, so they have to agree on every row.
bool ReadWholeHolds(std::string_view name) {
  UserNames names;
  EXPECT_TRUE(ReadUserNames(ScreenBoard(), names).ok());
  return names.contains(name);
}

TEST_F(UserIndexTest, ComparesWholeNamesIgnoringAsciiCase) {
  struct {
    const char* what;
    // A record is a length byte followed by 30 characters. In the row with the overlong length,
    // 0xC8 claims 200, which is cut to 30, so the name is the thirty Zs and nothing beyond the
    // record is read as part of it.
    std::string index;
    std::string name;
    bool found;
  } const cases[] = {
      {"empty index", "", "SYSOP", false},
      {"stored upper, typed lower (folded by caller)", RawIndex({"ANN", "BOB"}), "BOB", true},
      {"stored mixed", RawIndex({"Bob Lee"}), "BOB LEE", true},
      {"trailing blank counts", RawIndex({"BOB"}), "BOB ", false},
      {"prefix is not enough", RawIndex({"BOBBY"}), "BOB", false},
      {"70 bytes hold two records", RawIndex({"ANN", "BOB"}) + "CARL\0\0\0\0", "CARL", false},
      {"empty name needs an empty record", RawIndex({"ANN"}), "", false},
      {"empty record", RawIndex({"ANN", ""}), "", true},
      {"length above 30 taken as 30", std::string(1, '\xC8') + std::string(30, 'Z'), std::string(30, 'Z'), true},
      {"accented letters not folded", RawIndex({"\x82mile"}), "\x90MILE", false},
  };
  for (const auto& c : cases) {
    WriteFile("QMUSERS.PTR", c.index);
    EXPECT_EQ(Holds(c.name), c.found) << c.what;
    EXPECT_EQ(ReadWholeHolds(c.name), c.found) << c.what << ", read whole";
  }
}

TEST_F(UserIndexTest, ScansPast32767RecordsToTheLast) {
  std::vector<std::string> names(40000, "FILLER");
  // The name sits in record 40000, past the largest signed 16-bit number, so a record counter of
  // that width would not reach it.
  names.back() = "LAST ONE";
  WriteFile("QMUSERS.PTR", RawIndex(names));
  EXPECT_TRUE(Holds("LAST ONE"));
  EXPECT_FALSE(Holds("NOBODY"));
}

// The flat table the index is read into: it grows from nothing, keeps a
// name once, and answers for every name of a large board and none other.
TEST(NameSet, HoldsEveryNameOfALargeBoardOnce) {
  NameSet names;
  // A lookup must also work before the first insert, when the table holds nothing.
  EXPECT_FALSE(names.contains("ANN"));
  // The second round inserts the same names again and must add none: 40000 names plus the empty
  // one give the 40001 expected below.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 40000; ++i) names.insert("USER " + std::to_string(i));
  names.insert("");
  EXPECT_EQ(names.size(), 40001u);
  // ASSERT stops at the first name missing, where EXPECT could print thousands of failures.
  for (int i = 0; i < 40000; ++i) ASSERT_TRUE(names.contains("USER " + std::to_string(i))) << i;
  // Near misses of stored names. "user 1" is absent although "USER 1" is held, because contains
  // does not fold the name it is asked for; callers pass it in upper case.
  for (const std::string other : {"USER 40000", "USER", "user 1", "USER 1 ", "USER 01"})
    EXPECT_FALSE(names.contains(other)) << other;
  EXPECT_TRUE(names.contains(""));
  names.insert(std::string(30, 'Z') + "CUT");  // as the index holds it: 30 bytes
  EXPECT_TRUE(names.contains(std::string(30, 'Z')));
  // insert cuts a name to 30 bytes but contains does not cut its argument, so the 33-character
  // name is not found although its first 30 bytes are held.
  EXPECT_FALSE(names.contains(std::string(30, 'Z') + "CUT"));
}

TEST_F(UserIndexTest, UnopenableIndexFailsWith103) {
  MakeReadOnly("QMUSERS.PTR");
  // Starting from true shows that a failed lookup sets found to false itself, so a caller does not
  // take the name as present.
  bool found = true;
  const Outcome outcome = UserExists(ScreenBoard(), "SYSOP", found);
  EXPECT_EQ(outcome.kind, Outcome::Kind::Failed);
  EXPECT_EQ(outcome.code, 103);
  // The 24 characters compared end after the first three digits of the place; the rest of the line
  // is left open.
  EXPECT_EQ(FatalReportLine(outcome.code, outcome.site).substr(0, 24), "Runtime error 103 at 000");
  EXPECT_FALSE(found);
}

}  // namespace
