// Two copies of the real program on one board, each in its own terminal. A
// table of interleavings: one copy waits at a prompt (or is stopped in the
// middle of its file work, holding the board) while the other runs a whole
// command; afterwards the list holds every entry either side wrote exactly
// once and the backup the list as it was before the last clear. Also: a
// copy that waits says so and goes on by itself, and the death of the copy
// that holds the board lets the other go on at once without losing a flag.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "files_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::Entry;
using files::ListModel;
using files::Script;

// What a waiting copy shows while the other one works on the board.
constexpr const char* kWaitNotice = "Another Copy of QMPARCEL is Working on This Board. Please Wait. . .";

// The board's list and backup before each interleaving, and the files to send.
const std::string kOldList = Entry("SYSOP", "FILES\\OLD1.ZIP", "NO") + Entry("BOB MARLEY", "FILES\\OLD2.ZIP", "YES") +
                             Entry("ALICE COOPER", "FILES\\OLD3.ZIP", "NO");
const std::string kOldBackup = Entry("OLD", "OLD.ZIP", "NO");

class TwoPrograms : public BoardSession {
 protected:
  void SetUp() override {
    BoardSession::SetUp();
    dir.Write("QMRL.LST", kOldList);
    dir.Write("QMRL.BAK", kOldBackup);
    dir.Write("FILES/ONE.ZIP", "1");
    dir.Write("FILES/TWO.ZIP", "2");
    dir.Write("QMRLGRP.1", "Carol King\r\nDave Brubeck\r\n");
  }
  ListModel Before() const { return {kOldList, kOldBackup}; }
  void ExpectList(const ListModel& want) const {
    const auto lst = files::Contents(dir / "QMRL.LST"), bak = files::Contents(dir / "QMRL.BAK");
    EXPECT_TRUE(lst == want.lst) << "QMRL.LST holds " << files::Names(lst) << "\nwanted " << files::Names(want.lst);
    EXPECT_TRUE(bak == want.bak) << "QMRL.BAK holds " << files::Names(bak) << "\nwanted " << files::Names(want.bak);
    EXPECT_FALSE(fs::exists(dir / "QMRL.NEW"));
  }
  // Quit a copy that is at the menu.
  static void Quit(PtyProgram& p) {
    p.Send("q");
    EXPECT_EQ(p.WaitExit(), 0);
  }
};

// One command of the table with the change it makes to the list.
struct Command {
  Script script;
  std::function<void(ListModel&)> effect;
};

Command AddOne() {
  return {files::AddScript("alice cooper", "files\\one.zip", "y"),
          [](ListModel& m) { m.Add("alice cooper", "files\\one.zip", "y"); }};
}
Command AddMissing() {
  return {files::AddScript("alice cooper", "files\\none.zip", "n", true),
          [](ListModel& m) { m.Add("alice cooper", "files\\none.zip", "n"); }};
}
Command AddTwo() {
  return {files::AddScript("bob marley", "files\\two.zip", "n"),
          [](ListModel& m) { m.Add("bob marley", "files\\two.zip", "n"); }};
}
Command Clear(const std::string& user) {
  return {files::ClearScript(user), [user](ListModel& m) { m.Clear(user); }};
}
Command DeleteAll() {
  return {files::DeleteAllScript(), [](ListModel& m) { m.DeleteAll(); }};
}
Command FlagGroup() {
  return {files::GroupFlagScript('1', "files\\two.zip", "y"), [](ListModel& m) {
            m.Add("Carol King", "files\\two.zip", "y");
            m.Add("Dave Brubeck", "files\\two.zip", "y");
          }};
}
Command View() {
  return {files::ViewScript(), [](ListModel&) {}};
}

// One interleaving. Without a stop plan the first copy waits before step
// pause_at of its command while the second runs its whole command, then
// finishes: the second's change comes first. With one, the first copy runs
// its command and stops at the planned moment holding the board; the second
// runs its command (waiting, when it changes files) and the first goes on:
// the first's change comes first.
struct Interleaving {
  std::string name;
  Command first;
  size_t pause_at;
  std::string stop_plan;
  Command second;
  bool second_waits = true;  // false: it only reads, and may or may not wait
};

void PrintTo(const Interleaving& row, std::ostream* out) { *out << row.name; }

std::vector<Interleaving> Interleavings() {
  std::vector<Interleaving> rows;
  const char* prompts[] = {"", "AtUserName", "AtFileName", "AtDeleteAnswer", "AtProceedAnswer"};
  for (size_t k = 1; k <= 3; ++k) rows.push_back({std::string("AddAdd") + prompts[k], AddOne(), k, "", AddTwo()});
  rows.push_back({"AddAddAtProceedAnswer", AddMissing(), 4, "", AddTwo()});
  rows.push_back({"AddClearAtUserName", AddOne(), 1, "", Clear("bob marley")});
  rows.push_back({"AddClearAtDeleteAnswer", AddOne(), 3, "", Clear("bob marley")});
  rows.push_back({"AddDuringClear", Clear("bob marley"), 0, "rename-to:QMRL.BAK", AddOne()});
  rows.push_back({"AddAfterDeleteAll", AddOne(), 3, "", DeleteAll()});
  rows.push_back({"ClearClearAtUserName", Clear("bob marley"), 1, "", Clear("sysop")});
  rows.push_back({"ClearDuringClear", Clear("bob marley"), 0, "rename-to:QMRL.BAK", Clear("sysop")});
  rows.push_back({"GroupClearAtDeleteAnswer", FlagGroup(), 3, "", Clear("bob marley")});
  rows.push_back({"GroupDuringClear", Clear("bob marley"), 0, "rename-to:QMRL.BAK", FlagGroup()});
  rows.push_back({"ViewDuringClear", Clear("bob marley"), 0, "rename-to:QMRL.BAK", View(), false});
  rows.push_back({"AddDuringAdd", AddOne(), 0, "write-to:QMRL.LST", AddTwo()});
  rows.push_back({"ClearDuringGroup", FlagGroup(), 0, "write-to:QMRL.LST", Clear("bob marley")});
  rows.push_back({"DeleteAllDuringAdd", AddOne(), 0, "write-to:QMRL.LST", DeleteAll()});
  rows.push_back({"AddDuringDeleteAll", DeleteAll(), 0, "unlink-of:QMRL.LST", AddOne()});
  rows.push_back({"ClearDuringDeleteAll", DeleteAll(), 0, "unlink-of:QMRL.LST", Clear("bob marley")});
  return rows;
}

// Each row says which of the table it is; a run of the whole table also
// says how many rows ended with every entry in place.
class Interleaved : public TwoPrograms, public ::testing::WithParamInterface<Interleaving> {
 protected:
  static void TearDownTestSuite() {
    std::printf("[ table    ] %d interleavings run of the %d in the table; %d kept every entry\n", run_, Rows(), kept_);
  }
  static int Rows();
  static inline int run_ = 0, kept_ = 0;
};

TEST_P(Interleaved, EveryEntryOnceAndTheBackupAsBeforeTheLastClear) {
  const Interleaving& row = GetParam();
  const Script& first = row.first.script;
  const Script& second = row.second.script;
  PtyProgram p1(files::StopAt(Options(), row.stop_plan));
  PtyProgram p2(Options());
  ASSERT_TRUE(AtMenu(p1));
  ASSERT_TRUE(AtMenu(p2));
  ListModel want = Before();
  if (row.stop_plan.empty()) {
    ASSERT_TRUE(files::RunSteps(p1, first, 0, row.pause_at));
    ASSERT_TRUE(files::Reached(p1, first.steps[row.pause_at].wait));  // at that prompt, its work before it done
    ASSERT_TRUE(files::RunSteps(p2, second, 0, second.steps.size()));
    ASSERT_TRUE(files::Finished(p2, second));
    ASSERT_TRUE(files::RunSteps(p1, first, row.pause_at, first.steps.size()));
    ASSERT_TRUE(files::Finished(p1, first));
    row.second.effect(want);
    row.first.effect(want);
  } else {
    ASSERT_TRUE(files::RunSteps(p1, first, 0, first.steps.size()));
    ASSERT_TRUE(files::Stopped(p1));
    // The second copy runs until it waits for the board (at a prompt or after
    // its last key) or, if it only reads, until its command is done.
    const long sent = files::RunUntilWaiting(p2, second, kWaitNotice);
    ASSERT_GE(sent, 0) << "the second copy neither went on nor said that it waits\n" << p2.ScreenText();
    ASSERT_TRUE(p2.WaitUntil([&] {
      return p2.FindRow(kWaitNotice) >= 0 || (!row.second_waits && files::Reached(p2, second.done, milliseconds{0}));
    }));
    const bool waited = p2.FindRow(kWaitNotice) >= 0;
    EXPECT_EQ(files::ProcessState(p1.Pid()), 'T');
    if (waited) {
      p1.Signal(SIGCONT);
      ASSERT_TRUE(files::Finished(p1, first));
      ASSERT_TRUE(files::RunSteps(p2, second, static_cast<size_t>(sent), second.steps.size()));
      ASSERT_TRUE(files::Finished(p2, second));
      EXPECT_LT(p2.FindRow(kWaitNotice), 0) << "the notice stays after the wait";
    } else {
      ASSERT_TRUE(files::Finished(p2, second));
      p1.Signal(SIGCONT);
      ASSERT_TRUE(files::Finished(p1, first));
    }
    row.first.effect(want);
    row.second.effect(want);
  }
  Quit(p1);
  Quit(p2);
  ExpectList(want);
  ++run_;
  if (!HasFailure()) ++kept_;
  std::printf("[ table    ] interleaving %s, one of %d, %s\n", row.name.c_str(), Rows(),
              HasFailure() ? "LOST OR MISPLACED AN ENTRY" : "kept every entry");
}

int Interleaved::Rows() { return static_cast<int>(Interleavings().size()); }

std::string RowName(const ::testing::TestParamInfo<Interleaving>& row) { return row.param.name; }
INSTANTIATE_TEST_SUITE_P(Table, Interleaved, ::testing::ValuesIn(Interleavings()), RowName);

// The copy holding the board is killed between its clear's link of QMRL.BAK
// and its rename while another waits to run a command: the other goes on at
// once, and its command works on the list the clear left, so neither the
// kept entries nor the waiter's change is lost, then or at the next start.
class HolderKilled : public TwoPrograms, public ::testing::WithParamInterface<char> {};

Command WaiterCommand(char command) {
  switch (command) {
    case 'A': return AddOne();
    case 'G': return FlagGroup();
    case 'C': return Clear("sysop");
    case 'D': return DeleteAll();
    default: return View();
  }
}

TEST_P(HolderKilled, TheWaiterGoesOnAtOnceWithNothingLost) {
  PtyProgram p1(files::StopAt(Options(), "rename-to:QMRL.BAK"));
  PtyProgram p2(Options());
  ASSERT_TRUE(AtMenu(p1));
  ASSERT_TRUE(AtMenu(p2));
  Command clear = Clear("bob marley"), waiter = WaiterCommand(GetParam());
  ASSERT_TRUE(files::RunSteps(p1, clear.script, 0, clear.script.steps.size()));
  ASSERT_TRUE(files::Stopped(p1));
  const long sent = files::RunUntilWaiting(p2, waiter.script, kWaitNotice);
  ASSERT_GE(sent, 0) << "the second copy neither went on nor said that it waits";
  ASSERT_TRUE(Shows(p2, kWaitNotice));
  p1.Signal(SIGKILL);
  ASSERT_EQ(p1.WaitExit(), 128 + SIGKILL);
  auto killed = std::chrono::steady_clock::now();
  ASSERT_TRUE(p2.WaitUntil([&] { return p2.FindRow(kWaitNotice) < 0; }, milliseconds{1000}));
  auto waited = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - killed);
  std::printf("[ waiter   ] went on %ld ms after the holder was killed\n", static_cast<long>(waited.count()));
  ASSERT_TRUE(files::RunSteps(p2, waiter.script, static_cast<size_t>(sent), waiter.script.steps.size()));
  if (GetParam() == 'V') {
    ASSERT_TRUE(Shows(p2, "Entries: 2"));  // the clear's kept entries
  }
  ASSERT_TRUE(files::Finished(p2, waiter.script));
  Quit(p2);
  ListModel want = Before();
  clear.effect(want);
  waiter.effect(want);
  ExpectList(want);
  PtyProgram p3(Options());
  ASSERT_TRUE(AtMenu(p3));
  Quit(p3);
  ExpectList(want);
}

std::string WaiterName(const ::testing::TestParamInfo<char>& command) { return std::string("Waiting") + command.param; }
INSTANTIATE_TEST_SUITE_P(Table, HolderKilled, ::testing::Values('A', 'G', 'C', 'D', 'V'), WaiterName);

// N and P on one group, and N twice: the group ends as the last command left
// it, and the second creation of a group that now exists is refused.
TEST_F(TwoPrograms, CreateAndPurgeOfOneGroup) {
  struct Row {
    const char* name;
    Script first;
    size_t pause_at;
    Script second;
    const char* second_says;
    std::optional<std::string> group_after;
  };
  const std::vector<Row> rows = {
      {"purge while a creation waits for its second name", files::CreateGroupCutShort('2', {"Ann", "Bea"}, 4), 3,
       files::PurgeGroupScript('2'), "QMRLGRP.2 Purged. . .", std::nullopt},
      {"create while a purge waits for its group number", files::PurgeGroupScript('2'), 1,
       files::CreateGroupScript('2', {"Ann", "Bea"}), "3: ", std::nullopt},
      {"create while a creation waits for its first name", files::CreateGroupScript('2', {"Ann", "Bea"}), 2,
       files::CreateGroupScript('2', {"Cid"}), "QMRLGRP2 Already Exists!", "Ann\r\nBea\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(dir / "QMRLGRP.2");
    PtyProgram p1(Options());
    PtyProgram p2(Options());
    ASSERT_TRUE(AtMenu(p1));
    ASSERT_TRUE(AtMenu(p2));
    ASSERT_TRUE(files::RunSteps(p1, row.first, 0, row.pause_at));
    ASSERT_TRUE(files::Reached(p1, row.first.steps[row.pause_at].wait));  // at that prompt, its work before it done
    Script second = row.second;
    if (std::string(row.second_says).find("Already") != std::string::npos) second.steps.resize(2);
    ASSERT_TRUE(files::RunSteps(p2, second, 0, second.steps.size()));
    // The second copy either does its work now or waits for the first one's creation to end.
    ASSERT_TRUE(p2.WaitUntil([&] { return p2.FindRow(row.second_says) >= 0 || p2.FindRow(kWaitNotice) >= 0; }));
    ASSERT_TRUE(files::RunSteps(p1, row.first, row.pause_at, row.first.steps.size()));
    ASSERT_TRUE(files::Finished(p1, row.first));
    ASSERT_TRUE(Shows(p2, row.second_says));
    ASSERT_TRUE(files::Finished(p2, second));
    Quit(p1);
    Quit(p2);
    EXPECT_EQ(files::Contents(dir / "QMRLGRP.2"), row.group_after);
  }
}

// N stopped at its first name's write and P stopped after its delete each
// hold the board: the other copy, doing P or N on the same group, waits and
// goes on by itself, so the group ends as the later command left it.
TEST_F(TwoPrograms, GroupWorkHoldsTheBoardToItsEnd) {
  struct Row {
    const char* name;
    std::string stop_plan;
    Script first;
    size_t stops_after;  // the steps of the first command sent before it stops
    Script second;
    std::optional<std::string> group_before, group_after;
  };
  const std::vector<Row> rows = {
      {"purge during a creation's write", "write-to:QMRLGRP.2", files::CreateGroupCutShort('2', {"Ann", "Bea"}, 4), 3,
       files::PurgeGroupScript('2'), std::nullopt, std::nullopt},
      {"create during a purge's delete", "unlink-of:QMRLGRP.2", files::PurgeGroupScript('2'), 2,
       files::CreateGroupScript('2', {"Cid", "Dee"}), "Old\r\n", "Cid\r\nDee\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(dir / "QMRLGRP.2");
    if (row.group_before) dir.Write("QMRLGRP.2", *row.group_before);
    PtyProgram p1(files::StopAt(Options(), row.stop_plan));
    PtyProgram p2(Options());
    ASSERT_TRUE(AtMenu(p1));
    ASSERT_TRUE(AtMenu(p2));
    ASSERT_TRUE(files::RunSteps(p1, row.first, 0, row.stops_after));
    ASSERT_TRUE(files::Stopped(p1));
    const long sent = files::RunUntilWaiting(p2, row.second, kWaitNotice);
    ASSERT_GE(sent, 0) << "the second copy neither went on nor said that it waits";
    ASSERT_TRUE(Shows(p2, kWaitNotice));
    p1.Signal(SIGCONT);
    // The second copy has the board once the first's step is over, before
    // the first is given its next keys: which goes first is then not a race.
    ASSERT_TRUE(p2.WaitUntil([&] { return p2.FindRow(kWaitNotice) < 0; }));
    ASSERT_TRUE(files::RunSteps(p1, row.first, row.stops_after, row.first.steps.size()));
    ASSERT_TRUE(files::Finished(p1, row.first));
    ASSERT_TRUE(files::RunSteps(p2, row.second, static_cast<size_t>(sent), row.second.steps.size()));
    ASSERT_TRUE(files::Finished(p2, row.second));
    Quit(p1);
    Quit(p2);
    EXPECT_EQ(files::Contents(dir / "QMRLGRP.2"), row.group_after);
  }
}

}  // namespace
