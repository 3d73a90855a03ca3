// The menu commands in the real binary on a board on disk: A then V; a
// missing user-name index ending in the fatal report; N, L, G and V in one run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board_session.h"
#include "other_user.h"

namespace {

using e2e::Entry;

class Commands : public BoardSession {
 protected:
  // The base class lays out its board before this class adds to it; the added file is the one each
  // add in these tests names as the file to send.
  void SetUp() override {
    BoardSession::SetUp();
    dir.Write("FILES/NEWS.TXT", "news");
  }
};

TEST_F(Commands, AddThenViewShowsTheEntryAndWritesIt) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send("a");
  ASSERT_TRUE(Shows(p, "Enter User Name: "));
  p.Send("alice cooper\r");
  ASSERT_TRUE(Shows(p, "File To Send: "));
  p.Send("files\\news.txt\r");
  ASSERT_TRUE(Shows(p, "Delete File After Sending? [y/N] "));
  p.Send("y");
  ASSERT_TRUE(AtMenu(p));
  p.Send("v");
  ASSERT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
  EXPECT_EQ(p.TextAt(0, 6, 10), "Entries: 1");
  // The name and path were typed in lower case and come back in upper case, in fixed columns: 3
  // characters of number, the name padded to 31, YES padded to 10, then the 14 of the path, 58 in
  // all.
  EXPECT_EQ(p.RowText(9).substr(0, 58), "1) ALICE COOPER                   YES       FILES\\NEWS.TXT");
  EXPECT_EQ(p.Cell(0, 7 + 1).fg, 11);  // the heading's rule, yellow (ANSI 11)
  p.Send(" ");
  ASSERT_TRUE(AtMenu(p));
  p.Send("q");
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_EQ(board::ReadBytes(dir / "QMRL.LST"), Entry("ALICE COOPER", "FILES\\NEWS.TXT", "YES"));
}

TEST_F(Commands, MissingIndexEndsWithRuntimeError103OnStdout) {
  // The menu still comes up without the index, so the failure shows up once a name has been
  // entered; that is why the test waits for both prompts first.
  std::filesystem::remove(dir / "QMUSERS.PTR");
  PtyOptions options = Options();
  options.stdout_file = (dir / "report.txt").string();
  PtyProgram p(options);
  ASSERT_TRUE(AtMenu(p));
  p.Send("a");
  ASSERT_TRUE(Shows(p, "Enter User Name: "));
  p.Send("sysop\r");
  EXPECT_EQ(p.WaitExit(), 103);
  std::string report = board::ReadBytes(dir / "report.txt");
  EXPECT_EQ(report.substr(0, 21), "Runtime error 103 at ");
  // 21 characters of heading, 9 of address, a full stop and two line-end bytes make 33, so the
  // line end starts at offset 31.
  EXPECT_EQ(report.size(), 33u);  // "Runtime error 103 at SSSS:OOOO." CR LF
  EXPECT_EQ(report.substr(31), "\r\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "QMRL.LST"));
  EXPECT_EQ(std::filesystem::file_size(dir / "QMRL.LST"), 0u);
}

TEST_F(Commands, CreateListFlagAndViewAGroupInOneRun) {
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send("n");
  ASSERT_TRUE(Shows(p, "Enter the Group File You Wish to Create: [1..5]? "));
  p.Send("3");
  ASSERT_TRUE(Shows(p, "1: "));
  p.Send("Alice Cooper\r");
  ASSERT_TRUE(Shows(p, "2: "));
  p.Send("bob marley\r");
  ASSERT_TRUE(Shows(p, "3: "));
  // An empty name ends the input, so the group keeps two names and the third prompt leaves no line
  // in the file.
  p.Send("\r");
  ASSERT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
  p.Send(" ");
  ASSERT_TRUE(AtMenu(p));
  // The group file keeps the names as typed; upper case appears later, in the list entries made
  // from them.
  EXPECT_EQ(board::ReadBytes(dir / "QMRLGRP.3"), "Alice Cooper\r\nbob marley\r\n");

  p.Send("l3");
  ASSERT_TRUE(Shows(p, "Names in Group 3: "));
  EXPECT_EQ(p.RowText(7).substr(0, 34), std::string(22, ' ') + "Alice Cooper");
  EXPECT_EQ(p.RowText(8).substr(0, 32), std::string(22, ' ') + "bob marley");
  p.Send(" ");
  ASSERT_TRUE(AtMenu(p));

  p.Send("g3");
  ASSERT_TRUE(Shows(p, "or <ENTER> to Return to Menu: "));
  p.Send("files/news.txt\r");
  ASSERT_TRUE(Shows(p, "Delete File After Sending? [y/N] "));
  p.Send("n");
  ASSERT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
  p.Send(" ");
  ASSERT_TRUE(AtMenu(p));

  p.Send("v");
  // Waits for the second entry, since the first may be on screen while the rest is still being
  // drawn.
  ASSERT_TRUE(Shows(p, "2) BOB MARLEY"));
  EXPECT_EQ(p.TextAt(0, 9, 16), "1) ALICE COOPER ");
  // The space leaves the listing and the q, sent along with it, quits from the menu.
  p.Send(" q");
  EXPECT_EQ(p.WaitExit(), 0);
  // One add to the group makes one entry per name, in the group file's order, and keeps the
  // forward slash as typed.
  EXPECT_EQ(board::ReadBytes(dir / "QMRL.LST"),
            Entry("ALICE COOPER", "FILES/NEWS.TXT", "NO") + Entry("BOB MARLEY", "FILES/NEWS.TXT", "NO"));
}

}  // namespace

namespace {

// A board directory where this user cannot make the lock file cannot be
// locked: the screen's change ends in the fatal report, whose sentence
// names the directory, the reason and the way on; nothing is written.
TEST_F(Commands, AChangeOnABoardThatCannotBeLockedEndsInTheReportWithTheWayOn) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to run the program as nobody";
  board::WriteBytes(dir / "QMRL.LST", "");
  board::WriteBytes(dir / "FILES/NEWS.TXT", "news");
  // The other user may write each of these files, so that their modes cannot be what stops the
  // add.
  for (const char* name : {"QMRL.LST", "QMNODE.DAT", "QMUSERS.PTR", "FILES/NEWS.TXT"})
    chmod((dir / name).c_str(), 0666);
  chmod((dir / "FILES").c_str(), 0777);
  // With 0755 the other user can enter and read the directory but cannot create a file in it,
  // which is what makes the lock file fail.
  chmod(dir.path().c_str(), 0755);
  PtyOptions options = Options();
  // The program's path is taken here, before the next line replaces options.program with setpriv,
  // which then runs it under the new ids.
  options.args = {"--reuid=65534", "--regid=65534", "--clear-groups", e2e::ProgramForAnyUser(options.program)};
  options.program = "/usr/bin/setpriv";
  options.stdout_file = (dir / "report.txt").string();
  options.stderr_file = (dir / "sentence.txt").string();
  PtyProgram p(options);
  ASSERT_TRUE(AtMenu(p));
  p.Send("a");
  ASSERT_TRUE(Shows(p, "Enter User Name: "));
  p.Send("sysop\rfiles/news.txt\rn");
  const int status = p.WaitExit();
  // The directory gets its owner-only mode back once the program has ended, before the checks read
  // the results.
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(board::ReadBytes(dir / "report.txt"), "Runtime error 005 at 0002:0030.\r\n");
  const std::string sentence = board::ReadBytes(dir / "sentence.txt");
  EXPECT_NE(sentence.find("could not lock the board directory " + dir.path().string() +
                          ": .qmparcel cannot be made or opened (Permission denied)"),
            std::string::npos)
      << sentence;
  EXPECT_NE(sentence.find("set QMPARCEL_LOCK=off"), std::string::npos) << sentence;
  EXPECT_EQ(std::filesystem::file_size(dir / "QMRL.LST"), 0u);
}

}  // namespace
