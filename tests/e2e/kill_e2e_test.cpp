// The real binary killed (SIGKILL) at random moments while it clears a user
// from a full list and while it flags a large group: whatever moment it dies,
// the list as it was can be recovered and no record on disk is torn. Then
// more than a hundred kills of a clear, some aimed between the old list's
// link as QMRL.BAK and the rename of QMRL.NEW over it, each followed by a
// second run doing C, A or V: that run starts from the old list or the new
// one, whole, and loses no entry of it.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "files_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

constexpr size_t kRecord = 71;
constexpr int kRounds = 20;
constexpr unsigned kSeed = 20240601;  // fixed, so a failing moment can be found again

using e2e::Entry;

// A list (full by default: 32,767 entries), every fourth one for the user being cleared.
struct BigList {
  std::string old_list, kept;
  explicit BigList(int entries = 32767) {
    old_list.reserve(static_cast<size_t>(entries) * kRecord);
    for (int i = 0; i < entries; ++i) {
      std::string name = i % 4 == 0 ? "ALICE COOPER" : "USER " + std::to_string(i % 1000);
      std::string entry = Entry(name, "FILES\\F" + std::to_string(i) + ".ZIP", i % 3 ? "NO" : "YES");
      old_list += entry;
      if (i % 4 != 0) kept += entry;
    }
  }
};

// Moments spread over the span: one random moment in each of kRounds equal
// slices, to the microsecond, since the whole work takes a few milliseconds.
std::vector<microseconds> Moments(microseconds span, std::mt19937& rng) {
  std::uniform_real_distribution<double> within(0.0, 1.0);
  std::vector<microseconds> moments;
  for (int i = 0; i < kRounds; ++i)
    moments.push_back(microseconds{static_cast<long>(static_cast<double>(span.count()) * (i + within(rng)) / kRounds)});
  return moments;
}

class KilledMidWork : public BoardSession {
 protected:
  // Whether a board file is there, and its bytes.
  bool Has(const char* name) const { return fs::exists(dir / name); }
  std::string Read(const char* name) const { return board::ReadBytes(dir / name); }

  // Wait for the work to end (done() holds); how long it took.
  static microseconds TimeTheWork(PtyProgram& p, const std::function<bool()>& done) {
    auto start = Clock::now();
    EXPECT_TRUE(p.WaitUntil(done, milliseconds{20000}));
    return std::chrono::duration_cast<microseconds>(Clock::now() - start);
  }
  // Let the program work for the moment, then kill it; it must die of the kill
  // unless the work was over and it waits at a prompt.
  static void KillAfter(PtyProgram& p, microseconds moment) {
    std::this_thread::sleep_for(moment);
    p.Signal(SIGKILL);
    EXPECT_EQ(p.WaitExit(), 128 + SIGKILL);
  }
};

// Board for C: the big list and a stale backup left by an earlier clear.
// Each file made anew: a kill may have left the list and its backup as two
// names of one file, and writing one would then write both.
void PrepareClear(const TestDir& dir, const BigList& list) {
  for (const char* name : {"QMRL.NEW", "QMRL.LST", "QMRL.BAK"}) fs::remove(dir / name);
  board::WriteBytes(dir / "QMRL.LST", list.old_list);
  board::WriteBytes(dir / "QMRL.BAK", Entry("OLD", "OLD.ZIP", "NO"));
}

// Type C and the user's name; the Enter that starts the work is left to the caller.
void StartClear(PtyProgram& p) {
  p.Send("c");
  ASSERT_TRUE(p.WaitUntil([&] { return p.FindRow("Enter User Name to Delete Flags: ") >= 0; }));
  p.Send("alice cooper");
  ASSERT_TRUE(p.WaitUntil([&] { return p.FindRow("Delete Flags: alice cooper") >= 0; }));
}

TEST_F(KilledMidWork, ClearingAUserFromAFullListAlwaysLeavesTheOldListRecoverable) {
  const BigList list;
  PrepareClear(dir, list);
  microseconds span{0};
  {
    PtyProgram p(Options());
    ASSERT_TRUE(AtMenu(p));
    StartClear(p);
    p.Send("\r");
    span = TimeTheWork(p, [&] { return AtMenu(p); });
    ASSERT_EQ(Read("QMRL.LST"), list.kept);
    ASSERT_EQ(Read("QMRL.BAK"), list.old_list);
    ASSERT_FALSE(Has("QMRL.NEW"));
  }
  std::mt19937 rng(kSeed);
  int before = 0, between = 0, after = 0;
  for (microseconds moment : Moments(span * 3 / 2, rng)) {
    SCOPED_TRACE("killed " + std::to_string(moment.count()) + " us after Enter");
    PrepareClear(dir, list);
    PtyProgram p(Options());
    ASSERT_TRUE(AtMenu(p));
    StartClear(p);
    p.Send("\r");
    KillAfter(p, moment);
    // The clear's three states, QMRL.LST there in each: the old list still
    // alone, the old list with the backup's name too and the kept entries
    // complete beside it, or all done.
    std::string lst = Read("QMRL.LST"), bak = Read("QMRL.BAK"), scratch = Read("QMRL.NEW");
    ASSERT_TRUE(Has("QMRL.LST")) << "the list's name went missing";
    std::error_code ec;
    const bool linked = fs::equivalent(dir / "QMRL.LST", dir / "QMRL.BAK", ec);
    if (lst == list.old_list && !linked) {
      ++before;
      EXPECT_TRUE(!Has("QMRL.BAK") || bak == Entry("OLD", "OLD.ZIP", "NO"));
      // The scratch copy may stop anywhere; what it holds is still the kept entries, in order.
      EXPECT_EQ(list.kept.compare(0, scratch.size(), scratch), 0) << "QMRL.NEW of " << scratch.size() << " bytes";
    } else if (lst == list.old_list) {
      ++between;
      EXPECT_EQ(scratch, list.kept);
    } else {
      ++after;
      EXPECT_EQ(lst, list.kept) << "QMRL.LST of " << lst.size() << " bytes";
      EXPECT_EQ(bak, list.old_list);
      EXPECT_FALSE(Has("QMRL.NEW"));
    }
  }
  std::printf(
      "[ moments  ] clear of 32,767 entries took %ld us; killed before the backup's name %d, "
      "between it and the new list's %d, after it %d\n",
      static_cast<long>(span.count()), before, between, after);
}

// Board for G: a list of 100 entries and a group of 5,000 names.
struct BigGroup {
  std::string old_list, group, added;
  BigGroup() {
    for (int i = 0; i < 100; ++i) old_list += Entry("USER " + std::to_string(i), "OLD.ZIP", "NO");
    for (int i = 0; i < 5000; ++i) {
      std::string name = "Member " + std::to_string(i);
      group += name + "\r\n";
      added += Entry("MEMBER " + std::to_string(i), "HERE.ZIP", "YES");
    }
  }
};

void PrepareGroup(const TestDir& dir, const BigGroup& g) {
  board::WriteBytes(dir / "QMRL.LST", g.old_list);
  board::WriteBytes(dir / "QMRLGRP.1", g.group);
  board::WriteBytes(dir / "HERE.ZIP", "zip");
}

// Type G, the group and the file; the delete answer that starts the work is left to the caller.
void StartGroup(PtyProgram& p) {
  p.Send("g");
  ASSERT_TRUE(p.WaitUntil([&] { return p.FindRow("Enter [1..5] ") >= 0; }));
  p.Send("1");
  ASSERT_TRUE(p.WaitUntil([&] { return p.FindRow("or <ENTER> to Return to Menu: ") >= 0; }));
  p.Send("here.zip\r");
  ASSERT_TRUE(p.WaitUntil([&] { return p.FindRow("Delete File After Sending? [y/N] ") >= 0; }));
}

TEST_F(KilledMidWork, FlaggingALargeGroupAlwaysKeepsTheOldListAndWholeNewEntries) {
  const BigGroup g;
  PrepareGroup(dir, g);
  microseconds span{0};
  {
    PtyProgram p(Options());
    ASSERT_TRUE(AtMenu(p));
    StartGroup(p);
    p.Send("y");
    span = TimeTheWork(p, [&] { return p.FindRow("Press Any Key to Continue. . .") >= 0; });
    ASSERT_EQ(Read("QMRL.LST"), g.old_list + g.added);
  }
  std::mt19937 rng(kSeed + 1);
  int none = 0, some = 0, all = 0, torn = 0;
  for (microseconds moment : Moments(span * 3 / 2, rng)) {
    SCOPED_TRACE("killed " + std::to_string(moment.count()) + " us after the delete answer");
    PrepareGroup(dir, g);
    PtyProgram p(Options());
    ASSERT_TRUE(AtMenu(p));
    StartGroup(p);
    p.Send("y");
    KillAfter(p, moment);
    std::string lst = Read("QMRL.LST");
    ASSERT_GE(lst.size(), g.old_list.size());
    EXPECT_EQ(lst.compare(0, g.old_list.size(), g.old_list), 0) << "the old entries changed";
    // Whole new entries in order; the kernel may cut the write in progress
    // where it crosses a page, leaving the start of that entry as a trailing
    // partial record, which every reader ignores and the next append covers.
    std::string tail = lst.substr(g.old_list.size());
    EXPECT_EQ(g.added.compare(0, tail.size(), tail), 0) << "the new part of " << tail.size() << " bytes";
    EXPECT_EQ(Read("QMRLGRP.1"), g.group);
    EXPECT_FALSE(Has("QMRL.BAK") || Has("QMRL.NEW"));
    (tail.empty() ? none : tail.size() == g.added.size() ? all : some)++;
    torn += tail.size() % kRecord != 0;
  }
  std::printf(
      "[ moments  ] 5,000 group entries took %ld us; killed with none written %d, some %d, all %d; "
      "a partial last record %d times\n",
      static_cast<long>(span.count()), none, some, all, torn);
}

// What the second run does after the kill, and what the list must then hold
// given the list the settled board started from.
struct FollowUp {
  const char* name;
  files::Script script;
  std::function<void(files::ListModel&)> effect;
  bool views = false;  // V: the entries are counted and every page is turned
};

FollowUp FollowUpFor(char command) {
  switch (command) {
    case 'C': return {"Clear", files::ClearScript("user 7"), [](files::ListModel& m) { m.Clear("user 7"); }};
    case 'A':
      return {"Add", files::AddScript("sysop", "here.zip", "y"),
              [](files::ListModel& m) { m.Add("sysop", "here.zip", "y"); }};
    default: return {"View", {{{"", "v"}}, ""}, [](files::ListModel&) {}, true};
  }
}

class KilledClearThenAnotherRun : public KilledMidWork, public ::testing::WithParamInterface<char> {
 protected:
  static constexpr int kRandomKills = 34;
  static constexpr int kAimedKills = 4;

  // A run of all three second commands also says how many kills there were in all.
  static void TearDownTestSuite() {
    if (kills_ > 0)
      std::printf("[ kills    ] %d kills of a clear in all, %d of them between its link and its rename\n", kills_,
                  between_);
  }
  static inline int kills_ = 0, between_ = 0;

  // Which of the clear's states the kill left, and the list the board holds
  // once settled. Between: the old list has the backup's name too (or, as a
  // clear that renames the list away leaves it, no QMRL.LST at all) and the
  // new one is whole beside it, so the settling finishes the clear.
  enum class Left { Before, Between, After };
  Left Classify(const BigList& list) const {
    if (!Has("QMRL.LST")) return Left::Between;
    if (Read("QMRL.LST") != list.old_list) return Left::After;
    std::error_code ec;
    const bool linked = fs::equivalent(dir / "QMRL.LST", dir / "QMRL.BAK", ec);
    return linked && Has("QMRL.NEW") ? Left::Between : Left::Before;
  }

  // Start a second run, let it do its command and quit; then the list holds
  // the settled list with that command's change, and no scratch copy is left.
  void SecondRunKeepsEverything(const BigList& list, Left left, const FollowUp& follow) {
    files::ListModel want;
    want.lst = left == Left::Before ? list.old_list : list.kept;
    want.bak = files::Contents(dir / "QMRL.BAK");
    if (left != Left::Before) want.bak = list.old_list;
    follow.effect(want);
    PtyProgram p(Options());
    ASSERT_TRUE(AtMenu(p));
    ASSERT_TRUE(files::RunSteps(p, follow.script, 0, follow.script.steps.size()));
    if (follow.views) {
      const size_t count = want.lst->size() / kRecord;
      ASSERT_TRUE(Shows(p, "Entries: " + std::to_string(count)));
      p.Send(std::string(count / 10 + 1, ' '));  // one key for each pause, the last one's included
    }
    ASSERT_TRUE(files::Finished(p, follow.script, milliseconds{20000}));
    p.Send("q");
    ASSERT_EQ(p.WaitExit(), 0);
    EXPECT_TRUE(Read("QMRL.LST") == *want.lst) << "QMRL.LST of " << Read("QMRL.LST").size() << " bytes";
    EXPECT_TRUE(files::Contents(dir / "QMRL.BAK") == want.bak) << "QMRL.BAK";
    EXPECT_FALSE(Has("QMRL.NEW"));
  }
};

TEST_P(KilledClearThenAnotherRun, NoEntryOfTheOldOrTheNewListIsLost) {
  const BigList list(2000);
  const FollowUp follow = FollowUpFor(GetParam());
  dir.Write("HERE.ZIP", "zip");
  microseconds span{0};
  {
    PrepareClear(dir, list);
    PtyProgram p(Options());
    ASSERT_TRUE(AtMenu(p));
    StartClear(p);
    p.Send("\r");
    span = TimeTheWork(p, [&] { return AtMenu(p); });
  }
  std::mt19937 rng(kSeed + static_cast<unsigned>(GetParam()));
  std::uniform_real_distribution<double> within(0.0, 1.5);
  int counts[3] = {0, 0, 0};
  for (int round = 0; round < kRandomKills + kAimedKills; ++round) {
    const bool aimed = round >= kRandomKills;
    const microseconds moment{static_cast<long>(static_cast<double>(span.count()) * within(rng))};
    SCOPED_TRACE(aimed ? std::string("killed once the old list is also the backup")
                       : "killed " + std::to_string(moment.count()) + " us after Enter");
    PrepareClear(dir, list);
    {
      PtyProgram p(files::StopAt(Options(), aimed ? "rename-to:QMRL.BAK" : ""));
      ASSERT_TRUE(AtMenu(p));
      StartClear(p);
      p.Send("\r");
      if (aimed) {
        ASSERT_TRUE(files::Stopped(p));
        p.Signal(SIGKILL);
        ASSERT_EQ(p.WaitExit(), 128 + SIGKILL);
      } else {
        std::this_thread::sleep_for(moment);
        p.Signal(SIGKILL);
        p.WaitExit();  // the clear may have ended before the kill
      }
    }
    const Left left = Classify(list);
    if (aimed) {
      EXPECT_EQ(left, Left::Between);
    }
    ++counts[static_cast<int>(left)];
    ++kills_;
    between_ += left == Left::Between;
    SecondRunKeepsEverything(list, left, follow);
    if (HasFatalFailure()) return;
  }
  std::printf(
      "[ kills    ] %d kills of a clear of 2,000 entries (%ld us), then %s: before the link %d, "
      "between the link and the rename %d, after the rename %d\n",
      kRandomKills + kAimedKills, static_cast<long>(span.count()), follow.name, counts[0], counts[1], counts[2]);
}

// The states a kill can leave, made on disk directly, then the second run.
TEST_P(KilledClearThenAnotherRun, StatesLeftOnDiskAreSettledAtStart) {
  const BigList list(300);
  const FollowUp follow = FollowUpFor(GetParam());
  dir.Write("HERE.ZIP", "zip");
  const std::string old_backup = Entry("OLD", "OLD.ZIP", "NO");
  struct State {
    const char* name;
    std::optional<std::string> lst, bak, scratch;
    Left left;
    bool linked = false;  // the backup is a second name of the list
  };
  const std::vector<State> states = {
      {"between the renames", std::nullopt, list.old_list, list.kept, Left::Between},
      {"between the backup's link and the new list's rename", list.old_list, std::nullopt, list.kept, Left::Between,
       true},
      {"scratch copy half written", list.old_list, old_backup, list.kept.substr(0, 100 * kRecord + 17), Left::Before},
      {"scratch copy whole, old backup deleted", list.old_list, std::nullopt, list.kept, Left::Before},
      {"scratch copy empty", list.old_list, old_backup, "", Left::Before},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    for (const char* name : {"QMRL.LST", "QMRL.BAK", "QMRL.NEW"}) fs::remove(dir / name);
    if (state.lst) dir.Write("QMRL.LST", *state.lst);
    if (state.bak) dir.Write("QMRL.BAK", *state.bak);
    if (state.scratch) dir.Write("QMRL.NEW", *state.scratch);
    if (state.linked) fs::create_hard_link(dir / "QMRL.LST", dir / "QMRL.BAK");
    SecondRunKeepsEverything(list, state.left, follow);
  }
}

std::string CommandName(const ::testing::TestParamInfo<char>& command) { return FollowUpFor(command.param).name; }
INSTANTIATE_TEST_SUITE_P(Then, KilledClearThenAnotherRun, ::testing::Values('C', 'A', 'V'), CommandName);

}  // namespace
