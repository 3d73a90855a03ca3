// The two faces over one core: the entries the command line's add writes are
// byte for byte those the screen's A and G write for the same answers, and
// the command line changing the list while the screen waits at a prompt on
// the same board loses nothing.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "board_session.h"
#include "cli_runner.h"
#include "common/board_lock_file.h"

namespace {

using e2e::Entry;

// Sets the screen, run as a terminal program, against the command line on one board directory and
// compares the QMRL.LST each leaves. Answer drives the screen prompt by prompt, Cli runs a command
// to its end in between, and List reads the bytes back. Since Execute returns only after the
// command has exited, a test knows between which two prompts its change falls.
class TwoFaces : public BoardSession {
 protected:
  void SetUp() override {
    BoardSession::SetUp();
    dir.Write("FILES/NEWS.TXT", "news");
  }

  // The command line on this board, in the screen's own environment.
  cli::Result Cli(std::vector<std::string> args) const {
    // Environment and directory come from the screen's own options, so a difference in the list
    // cannot come from another locale or board.
    PtyOptions screen = Options();
    return cli::Execute(std::move(args), screen.env, screen.cwd);
  }

  // Type at the screen once the text is up.
  static void Answer(PtyProgram& p, std::string_view prompt, std::string_view keys) {
    // A failed ASSERT leaves only this helper: the keys stay unsent and the test goes on to its
    // next step.
    ASSERT_TRUE(Shows(p, prompt));
    p.Send(keys);
  }

  std::string List() const { return board::ReadBytes(dir / "QMRL.LST"); }
};

TEST_F(TwoFaces, AddWritesTheEntriesTheScreensAAndGWrite) {
  const std::string missing = "files/caf\u00E9 " + std::string(20, 'x') + ".zip";  // 35 long, not there
  dir.Write("QMRLGRP.1", "Alice Cooper\r\nbob marley\r\n\r\n");
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send("a");
  Answer(p, "Enter User Name: ", "alice cooper\r");
  Answer(p, "File To Send: ", "files/news.txt\r");
  Answer(p, "Delete File After Sending? [y/N] ", "y");
  ASSERT_TRUE(AtMenu(p));
  p.Send("a");
  Answer(p, "Enter User Name: ", "Bob Marley\r");
  Answer(p, "File To Send: ", missing + "\r");
  Answer(p, "Delete File After Sending? [y/N] ", "n");
  Answer(p, "Do you wish to proceed anyway? (y/N) ", "y");
  ASSERT_TRUE(AtMenu(p));
  p.Send("g");
  Answer(p, "Enter [1..5] ", "1");
  Answer(p, "or <ENTER> to Return to Menu: ", "files/news.txt\r");
  Answer(p, "Delete File After Sending? [y/N] ", "y");
  Answer(p, "Press Any Key to Continue. . .", " ");
  ASSERT_TRUE(AtMenu(p));
  p.Send("q");
  ASSERT_EQ(p.WaitExit(), 0);
  const std::string screen = List();
  // Five entries of 71 bytes: one from each A and three from G, as many as QMRLGRP.1 has lines,
  // the blank one included.
  ASSERT_EQ(screen.size(), 5 * 71u);

  // Without this the command line would append to the screen's five entries.
  std::filesystem::remove(dir / "QMRL.LST");
  EXPECT_EQ(Cli({"add", "alice cooper", "files/news.txt", "--delete"}).status, 0);
  EXPECT_EQ(Cli({"add", "Bob Marley", missing, "--force"}).status, 0);
  EXPECT_EQ(Cli({"add", "--group", "1", "files/news.txt", "--delete"}).status, 0);
  EXPECT_EQ(List(), screen);
  // The second entry: the é is stored as the one code page 437 byte 0x82 and is not raised to
  // upper case as the ASCII letters are.
  EXPECT_EQ(screen.substr(71, 71), Entry("BOB MARLEY", "FILES/CAF\x82 " + std::string(20, 'X') + ".ZIP", "NO"));
}

TEST_F(TwoFaces, AddAndClearWhileTheScreenWaitsAtAPromptLoseNothing) {
  dir.Write("QMRL.LST", Entry("CAROL KING", "FILES/NEWS.TXT", "NO"));
  PtyProgram p(Options());
  ASSERT_TRUE(AtMenu(p));
  p.Send("a");
  Answer(p, "Enter User Name: ", "alice cooper\r");
  // Only once this prompt is up has the screen taken the name, so the two commands surely land in
  // the middle of its add.
  ASSERT_TRUE(Shows(p, "File To Send: "));
  EXPECT_EQ(Cli({"add", "bob marley", "files/news.txt"}).status, 0);
  cli::Result cleared = Cli({"clear", "carol king"});
  EXPECT_EQ(cleared.out,
            "1 entry removed for CAROL KING; the list before is QMRL.BAK.\n"
            "Change 2 takes this back: qmparcel restore 2\n");
  p.Send("files/news.txt\r");
  Answer(p, "Delete File After Sending? [y/N] ", "n");
  ASSERT_TRUE(AtMenu(p));
  const std::string bob = Entry("BOB MARLEY", "FILES/NEWS.TXT", "NO");
  const std::string alice = Entry("ALICE COOPER", "FILES/NEWS.TXT", "NO");
  // Bob before Alice and no Carol: the screen added to the list as the commands left it, not as it
  // stood when A was pressed.
  EXPECT_EQ(List(), bob + alice);

  p.Send("c");
  ASSERT_TRUE(Shows(p, "Enter User Name to Delete Flags: "));
  EXPECT_EQ(Cli({"add", "sysop", "files/news.txt", "--delete"}).status, 0);
  p.Send("bob marley\r");
  ASSERT_TRUE(AtMenu(p));
  EXPECT_EQ(List(), alice + Entry("SYSOP", "FILES/NEWS.TXT", "YES"));
  p.Send("q");
  EXPECT_EQ(p.WaitExit(), 0);
}

TEST_F(TwoFaces, AnAddThatMustWaitForTheLockSaysSoAndThenWrites) {
  const int held = lockfile::Hold(dir.path());
  ASSERT_GE(held, 0);
  // Closing the descriptor frees the lock; 1.6 seconds leaves the command time to meet it and
  // print its waiting line first.
  std::thread release([held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    close(held);
  });
  cli::Result r = Cli({"add", "sysop", "files/news.txt"});
  release.join();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "qmparcel: another qmparcel is changing this board's files; waiting for it . . .\n"
            "qmparcel: the other qmparcel is done; going on.\n");
  EXPECT_EQ(List(), Entry("SYSOP", "FILES/NEWS.TXT", "NO"));
}

}  // namespace
