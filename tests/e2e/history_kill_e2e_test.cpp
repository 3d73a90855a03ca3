// The history when the real binary is killed (SIGKILL) in the middle of a
// clear, a delete-all and a restore, at each step of the work and at seeded
// moments: the next command finds the list as it was or as it became, a
// journal line exactly when the change was made, and that change's snapshot
// holding the list as it was. Then two screens and a cron-style command line
// changing one board at once: one line per change, the numbers unique and
// in order.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cli_board.h"
#include "files_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

constexpr unsigned kSeed = 20261223;  // fixed, so a failing moment can be found again
constexpr int kMoments = 12;

struct Scenario {
  const char* name;
  std::vector<std::vector<std::string>> prepare;  // commands run before, on a fresh history
  std::vector<std::string> command;
  std::vector<std::string> stops;  // moments of the stop library
};

// Failure messages name the scenario, not its bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// A list of 3,000 entries, every fourth one ALICE COOPER's.
std::string BigList() {
  std::string list;
  for (int i = 0; i < 3000; ++i)
    list += E(i % 4 == 0 ? "ALICE COOPER" : "USER " + std::to_string(i), "FILES/F" + std::to_string(i) + ".ZIP", "NO");
  return list;
}

using e2e::JournalOf;

class HistoryKilled : public cli::Board {
 protected:
  // Start the program (preloaded to stop at plan, when one is given) with no
  // terminal and its output thrown away.
  pid_t Start(const std::vector<std::string>& args, const std::string& plan) const {
    cli::Invocation run;
    run.args = args;
    run.env = Env();
    run.cwd = dir.path().string();
    if (!plan.empty()) {
      run.program = QM_PRELOADABLE_BINARY;
      run.env["LD_PRELOAD"] = QM_STOP_AT_LIB;
      run.env["QMTEST_STOP"] = plan;
      run.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    }
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    const cli::detail::ChildArgs child(run);
    const pid_t pid = fork();
    if (pid == 0) cli::detail::StartChild(run, child, null, null, null);
    close(null);
    return pid;
  }

  // Wait until the program has stopped itself, then kill it; false when it
  // ended without coming to the moment.
  static bool KillWhenStopped(pid_t pid) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (files::ProcessState(pid) != 'T' && files::ProcessState(pid) != 't' && Clock::now() < deadline) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
      std::this_thread::sleep_for(microseconds(200));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return true;
  }

  // A fresh board: the big list, no history, then the scenario's first commands.
  void Prepare(const Scenario& s) const {
    fs::remove_all(dir / ".qmparcel");
    for (const char* name : {"QMRL.BAK", "QMRL.NEW", "QMRL.LST"}) fs::remove(dir / name);
    dir.Write("QMRL.LST", BigList());
    for (const auto& args : s.prepare) ASSERT_EQ(RunHere(args).status, 0);
  }

  std::optional<std::string> List() const { return files::Contents(dir / "QMRL.LST"); }
};

// What the scenario's command does when it runs to its end, and how long it takes.
struct Outcome {
  std::optional<std::string> before, after;
  size_t lines_before = 0;
  microseconds span{0};
};

class HistoryKilledAt : public HistoryKilled, public ::testing::WithParamInterface<Scenario> {
 protected:
  Outcome Pilot(const Scenario& s) {
    Outcome o;
    Prepare(s);
    o.before = List();
    o.lines_before = JournalOf(dir.path()).size();
    const auto start = Clock::now();
    EXPECT_EQ(RunHere(s.command).status, 0);
    o.span = std::chrono::duration_cast<microseconds>(Clock::now() - start);
    o.after = List();
    return o;
  }

  // The next command (one that changes nothing but takes the lock, which
  // settles what the killed one left) finds one of the two states, and the
  // journal and snapshot that go with it. True when the change was made.
  bool ExpectConsistent(const Outcome& o) {
    bool made = false;
    ExpectStates(o, made);
    return made;
  }
  void ExpectStates(const Outcome& o, bool& made) {
    ASSERT_EQ(RunHere({"clear", "nobody"}).status, 0);
    EXPECT_LE(dir.Read(".qmparcel/history/pending").size(), 1u) << "a change still to be settled";
    EXPECT_FALSE(dir.Exists(".qmparcel/history/restore.new"));
    EXPECT_FALSE(dir.Exists("QMRL.NEW"));
    const std::optional<std::string> now = List();
    const auto lines = JournalOf(dir.path());
    const std::string snapshot = ".qmparcel/history/" +
                                 std::string(6 - std::to_string(o.lines_before + 1).size(), '0') +
                                 std::to_string(o.lines_before + 1) + ".LST";
    made = now == o.after;
    if (made) {
      ASSERT_EQ(lines.size(), o.lines_before + 1) << "a change made without its line";
      EXPECT_EQ(lines.back()[1], std::to_string(o.lines_before + 1));
      EXPECT_EQ(files::Contents(dir / snapshot), o.before) << "a change made without its snapshot";
    } else {
      EXPECT_EQ(now, o.before) << "the list is neither as it was nor as it became: " << files::Names(now);
      EXPECT_EQ(lines.size(), o.lines_before) << "a line for a change that was not made";
      EXPECT_FALSE(dir.Exists(snapshot));
    }
    // The history goes on from there, numbered in order.
    ASSERT_EQ(RunHere({"add", "sysop", "files/news.txt"}).status, 0);
    const auto after = JournalOf(dir.path());
    ASSERT_EQ(after.size(), lines.size() + 1);
    EXPECT_EQ(after.back()[1], std::to_string(lines.size() + 1));
  }
};

TEST_P(HistoryKilledAt, EachStepAndSeededMomentsLeaveTheHistoryTrue) {
  const Scenario& s = GetParam();
  const Outcome o = Pilot(s);
  ASSERT_NE(o.before, o.after);
  int made = 0, not_made = 0;
  for (const std::string& stop : s.stops) {
    SCOPED_TRACE("stopped at " + stop);
    Prepare(s);
    EXPECT_TRUE(KillWhenStopped(Start(s.command, stop))) << "it never came to the moment";
    (ExpectConsistent(o) ? made : not_made)++;
  }
  std::mt19937 rng(kSeed);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  for (int i = 0; i < kMoments; ++i) {
    const microseconds moment{
        static_cast<long>(static_cast<double>(o.span.count()) * 1.5 * (i + within(rng)) / kMoments)};
    SCOPED_TRACE("killed " + std::to_string(moment.count()) + " us after the start");
    Prepare(s);
    const pid_t pid = Start(s.command, "");
    std::this_thread::sleep_for(moment);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    (ExpectConsistent(o) ? made : not_made)++;
  }
  std::printf("[ kills    ] %s took %ld us whole; killed with the change made %d times, before it %d\n", s.name,
              static_cast<long>(o.span.count()), made, not_made);
}

const std::vector<std::string> kAdd = {"add", "sysop", "files/news.txt"};

INSTANTIATE_TEST_SUITE_P(
    Changes, HistoryKilledAt,
    ::testing::Values(Scenario{"clear",
                               {kAdd},
                               {"clear", "alice cooper"},
                               {"write-to:pending", "rename-to:QMRL.BAK", "rename-to:QMRL.LST", "write-to:journal"}},
                      Scenario{"delete_all",
                               {kAdd},
                               {"delete-all", "--yes"},
                               {"write-to:pending", "unlink-of:QMRL.LST", "write-to:journal"}},
                      Scenario{"restore",
                               {kAdd, {"clear", "alice cooper"}},
                               {"restore", "2", "--yes"},
                               {"write-to:pending", "write-to:restore.new", "rename-to:QMRL.LST", "write-to:journal"}}),
    [](const ::testing::TestParamInfo<Scenario>& param) { return std::string(param.param.name); });

// ---- Two copies and cron at once ----

class HistoryTogether : public BoardSession {};

TEST_F(HistoryTogether, TwoScreensAndACommandLineGetOneLineEachNumberedInOrder) {
  constexpr int kEach = 20;
  dir.Write("HERE.ZIP", "x");
  PtyProgram one(Options()), two(Options());
  ASSERT_TRUE(AtMenu(one));
  ASSERT_TRUE(AtMenu(two));
  std::thread cron([&] {
    for (int i = 0; i < kEach; ++i)
      EXPECT_EQ(cli::Execute({"add", "sysop", "here.zip"}, Options().env, dir.path().string()).status, 0);
  });
  const files::Script add = files::AddScript("alice cooper", "here.zip", "n");
  for (int i = 0; i < kEach; ++i) {
    for (size_t step = 0; step < add.steps.size(); ++step) {  // the two screens step by step, side by side
      ASSERT_TRUE(files::RunSteps(one, add, step, step + 1));
      ASSERT_TRUE(files::RunSteps(two, add, step, step + 1));
    }
    ASSERT_TRUE(files::Finished(one, add));
    ASSERT_TRUE(files::Finished(two, add));
  }
  cron.join();
  for (PtyProgram* p : {&one, &two}) {
    p->Send("q");
    EXPECT_EQ(p->WaitExit(), 0);
  }
  const auto lines = JournalOf(dir.path());
  ASSERT_EQ(lines.size(), 3u * kEach);
  int screen = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i][1], std::to_string(i + 1));
    screen += lines[i][3] == "screen";
  }
  EXPECT_EQ(screen, 2 * kEach);
  EXPECT_EQ(board::ReadBytes(dir / "QMRL.LST").size(), 71u * 3 * kEach);
}

}  // namespace
