// The command line's bounded waits, as cron runs it: --wait SECONDS beside a
// program that holds a file open and beside another copy's step ends with
// status 5, one line naming what it waited for, and nothing changed; a wait
// ended by a signal says it was interrupted, never that the file was closed.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli_board.h"
#include "common/board_lock_file.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kAlice = E("ALICE COOPER", "FILES/NEWS.TXT", "YES");
const std::string kBob = E("BOB MARLEY", "FILES/NEWS.TXT", "NO");

// A file of the board held open by this process, as the board's software
// holds the list while it reads it.
class Held {
 public:
  explicit Held(const std::filesystem::path& path, int flags = O_RDONLY) : fd_(open(path.c_str(), flags)) {}
  ~Held() {
    if (fd_ >= 0) close(fd_);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

class CliWait : public cli::Board {
 protected:
  void SetUp() override {
    cli::Board::SetUp();
    dir.Write("QMRL.LST", kAlice + kBob);
    dir.Write("QMRLGRP.1", "SYSOP\r\n");
  }
  // Everything the commands below could change, as it is now.
  std::string Files() const {
    return dir.Read("QMRL.LST") + "|" + dir.Read("QMRLGRP.1") + "|" + (dir.Exists("QMRL.BAK") ? "bak" : "") + "|" +
           (dir.Exists(".qmparcel/history/journal") ? dir.Read(".qmparcel/history/journal") : "");
  }
  // The last line of standard error.
  static std::string LastLine(const std::string& err) {
    const size_t start = err.rfind('\n', err.size() >= 2 ? err.size() - 2 : 0);
    return start == std::string::npos ? err : err.substr(start + 1);
  }
};

// Every changing command gives up when its --wait runs out beside a program
// that holds its file open: status 5, the file and the holder named, nothing
// changed; --wait 0 does not wait at all.
TEST_F(CliWait, AProgramHoldingTheFileOutlastsTheWaitAndNothingChanges) {
  const std::string holder = "qm_e2e_tests, process " + std::to_string(getpid());
  struct Case {
    std::vector<std::string> args;
    const char* file;
  };
  const Case cases[] = {
      {{"add", "sysop", "files/news.txt", "--wait", "0.3"}, "QMRL.LST"},
      {{"add", "--group", "1", "files/news.txt", "--wait=0.3"}, "QMRL.LST"},
      {{"clear", "alice cooper", "--wait", "0.3"}, "QMRL.LST"},
      {{"remove", "bob marley", "files/news.txt", "--wait", "0.3"}, "QMRL.LST"},
      {{"delete-all", "--yes", "--wait", "0.3"}, "QMRL.LST"},
      {{"group", "purge", "1", "--wait", "0.3"}, "QMRLGRP.1"},
      {{"add", "sysop", "files/news.txt", "--wait", "0"}, "QMRL.LST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Held held(dir / c.file);
    ASSERT_GE(held.fd(), 0);
    const std::string before = Files();
    const auto start = Clock::now();
    const cli::Result r = RunHere(c.args);
    const auto took = Clock::now() - start;
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(LastLine(r.err), "qmparcel: " + std::string(c.file) + " is open in " + holder +
                                   "; the wait ran out and nothing was changed\n");
    EXPECT_EQ(r.err.find("going on"), std::string::npos) << r.err;
    EXPECT_EQ(Files(), before);
    EXPECT_LT(took, 3s);
    if (c.args.back() == "0")
      EXPECT_LT(took, 300ms) << "--wait 0 waited";
    else
      EXPECT_GE(took, 300ms) << "gave up before its time";
  }
  // Once the file is closed the same command goes on.
  EXPECT_EQ(RunHere({"add", "sysop", "files/news.txt", "--wait", "0"}).status, 0);
}

// Another copy in the middle of its step (the board lock held) outlasts the
// wait the same way, for a reader that has to wait for it too.
TEST_F(CliWait, AnotherCopysStepOutlastsTheWait) {
  const int lock = lockfile::Hold(dir.path());  // as another copy holds the board
  ASSERT_GE(lock, 0);
  std::filesystem::remove(dir / "QMRL.LST");  // a list being made: the reader waits for the step
  const std::string before = Files();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "sysop", "files/news.txt", "--wait", "0.5"}, {"list", "--wait", "0"}}) {
    SCOPED_TRACE(args[0]);
    const cli::Result r = RunHere(args);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(LastLine(r.err),
              "qmparcel: another qmparcel is changing this board's files; the wait ran out and nothing was changed\n");
    EXPECT_EQ(Files(), before);
  }
  close(lock);
  EXPECT_EQ(RunHere({"list", "--wait", "0"}).status, 0);
}

// A wait ended by a signal (timeout, a sysop's kill) says it was
// interrupted, never that the file was closed, and ends as the shell
// reports a signal.
TEST_F(CliWait, ASignalDuringTheWaitIsToldAsAnInterruptionWithNothingChanged) {
  const Held held(dir / "QMRL.LST");
  ASSERT_GE(held.fd(), 0);
  const std::string before = Files();
  cli::Invocation run;
  run.program = "/bin/sh";
  run.args = {"-c", std::string(QM_BINARY) +
                        " add sysop files/news.txt 2>err & pid=$!\n"
                        "until grep -q 'waiting until it is closed' err 2>/dev/null; do sleep 0.05; done\n"
                        "kill -INT $pid; wait $pid; echo status $?; cat err"};
  run.env = Env();
  run.cwd = dir.path().string();
  const cli::Result r = cli::Execute(run);
  EXPECT_EQ(r.out,
            "status 130\n"
            "qmparcel: QMRL.LST is open in another program (qm_e2e_tests, process " +
                std::to_string(getpid()) +
                "); waiting until it is closed . . .\n"
                "qmparcel: the wait was interrupted; nothing was changed.\n");
  std::filesystem::remove(dir / "err");
  EXPECT_EQ(Files(), before);
}

// What --wait takes: seconds, whole or to the millisecond.
TEST_F(CliWait, WaitTakesSecondsAndNothingElse) {
  for (const char* bad : {"", "-1", "x", "1.", ".5", "1.2345", "1e3", "2000001", "99999999999"}) {
    const cli::Result r = RunHere({"list", "--wait", bad});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.err.substr(0, 45), "qmparcel: --wait takes a number of seconds fr") << bad;
  }
  for (const char* good : {"0", "15", "0.5", "2000000"}) EXPECT_EQ(RunHere({"list", "--wait", good}).status, 0) << good;
}

}  // namespace
