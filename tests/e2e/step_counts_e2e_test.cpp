// How often one command takes the board lock and opens the files of its
// step, counted by strace in the real program: one A or add takes the lock
// once and opens QMRL.LST once; one restore opens the history's directory
// and its journal once.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "board_session.h"
#include "cli_board.h"
#include "files_support.h"

namespace {

const char* const kStrace = "/usr/bin/strace";

int Count(const std::string& trace, const std::string& pattern) {
  const std::regex re(pattern);
  return static_cast<int>(std::distance(std::sregex_iterator(trace.begin(), trace.end(), re), std::sregex_iterator()));
}

// A taking of the board lock: its first try, which does not wait.
int LockTakings(const std::string& trace) {
  return Count(trace, R"(flock\(\d+, LOCK_EX\|LOCK_NB\))") + Count(trace, R"(F_(OFD_)?SETLK, \{l_type=F_WRLCK)");
}
int Opens(const std::string& trace, const std::string& name) {
  return Count(trace, "openat\\([^\\n]*\"" + name + "\"");
}

class StepCounts : public cli::Board {
 protected:
  void SetUp() override {
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
    cli::Board::SetUp();
  }
  // The command line under strace; the trace's text.
  std::string TraceOf(std::vector<std::string> args) const {
    cli::Invocation run;
    run.program = kStrace;
    run.args = {"-f", "-qq", "-o", trace_.string(), "-e", "trace=openat,flock,fcntl", QM_BINARY};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.env = Env();
    run.cwd = dir.path().string();
    EXPECT_EQ(cli::Execute(run).status, 0);
    return board::ReadBytes(trace_);
  }
  std::filesystem::path trace_ = dir / "trace.txt";
};

TEST_F(StepCounts, AnAddTakesTheLockOnceAndOpensTheListOnce) {
  ASSERT_EQ(RunHere({"add", "sysop", "files/news.txt"}).status, 0);  // the history made by a first change
  for (bool list_there : {true, false}) {
    SCOPED_TRACE(list_there ? "beside a list" : "with no list yet");
    if (list_there)
      dir.Write("QMRL.LST", E("BOB MARLEY", "A.ZIP", "NO"));
    else
      std::filesystem::remove(dir / "QMRL.LST");
    const std::string trace = TraceOf({"add", "sysop", "files/news.txt"});
    EXPECT_EQ(LockTakings(trace), 1);
    EXPECT_EQ(Opens(trace, "QMRL.LST"), 1) << trace;
    EXPECT_EQ(Opens(trace, "history"), 1);
    EXPECT_EQ(Opens(trace, "journal"), 1);
  }
}

TEST_F(StepCounts, ARestoreOpensTheHistoryAndItsJournalOnce) {
  dir.Write("QMRL.LST", E("BOB MARLEY", "A.ZIP", "NO") + E("SYSOP", "B.ZIP", "NO"));
  ASSERT_EQ(RunHere({"clear", "bob marley"}).status, 0);
  const std::string trace = TraceOf({"restore", "1", "--yes"});
  EXPECT_EQ(LockTakings(trace), 1);
  EXPECT_EQ(Opens(trace, "history"), 1);
  EXPECT_EQ(Opens(trace, "journal"), 1);
  EXPECT_EQ(Opens(trace, "QMRL.LST"), 1);
  EXPECT_EQ(dir.Read("QMRL.LST"), E("BOB MARLEY", "A.ZIP", "NO") + E("SYSOP", "B.ZIP", "NO"));
}

using ScreenStepCounts = BoardSession;

// A makes the list at its start only where there is none: beside a list, its
// one taking of the lock and its one open are the append's.
TEST_F(ScreenStepCounts, AnATakesTheLockOnceAndOpensTheListOnceBesideAList) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  dir.Write("QMRL.LST", e2e::Entry("BOB MARLEY", "A.ZIP", "NO"));
  dir.Write("HERE.ZIP", "zip");
  const std::filesystem::path trace_file = dir / "trace.txt";
  PtyOptions options = Options();
  options.args = {"-f", "-qq", "-o", trace_file.string(), "-e", "trace=openat,flock,fcntl", options.program};
  options.program = kStrace;
  {
    PtyProgram p(options);
    ASSERT_TRUE(AtMenu(p));
    const files::Script add = files::AddScript("sysop", "here.zip", "y");
    ASSERT_TRUE(files::RunStepsUntilEnd(p, add));
    ASSERT_TRUE(files::Finished(p, add));
    p.Send("q");
    ASSERT_EQ(p.WaitExit(), 0);
  }
  const std::string trace = board::ReadBytes(trace_file);
  EXPECT_EQ(LockTakings(trace), 1);
  EXPECT_EQ(Opens(trace, "QMRL.LST"), 1);
  EXPECT_EQ(dir.Read("QMRL.LST"), e2e::Entry("BOB MARLEY", "A.ZIP", "NO") + e2e::Entry("SYSOP", "HERE.ZIP", "YES"));
}

}  // namespace
