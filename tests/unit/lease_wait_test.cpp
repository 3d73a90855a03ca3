// Beside a program that takes no part in the board lock (a DOS program under
// an emulator keeps the host file open while it works): each change waits,
// asleep, until the file is closed, is told of the wait, works on the file
// as the other program left it, and ends with nothing changed when a signal
// ends the wait. Readers never wait for it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "board_test_fixture.h"
#include "core/flag_ops.h"
#include "core/group_ops.h"
#include "test_board.h"

namespace {

using namespace std::chrono_literals;
using LeaseWaitTest = BoardTest;

const std::string kOld = RawEntry("ALICE", "OLD.ZIP", "NO");
const std::string kTheirs = RawEntry("DOSUSER", "DOS.TXT", "NO");

// Another program with a file open for a while: a child that opens it,
// tells it has, holds it, then appends bytes (if any) and closes it.
class OpenHolder {
 public:
  OpenHolder(const char* name, std::chrono::milliseconds hold, std::string append = {}) {
    int ready[2];
    if (pipe(ready) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(name, O_RDWR | O_APPEND);
      char byte = fd >= 0 ? 'y' : 'n';
      if (write(ready[1], &byte, 1) != 1) _exit(3);
      std::this_thread::sleep_for(hold);
      const bool ok = fd >= 0 && write(fd, append.data(), append.size()) == static_cast<ssize_t>(append.size());
      _exit(ok && close(fd) == 0 ? 0 : 1);
    }
    char byte = 0;
    opened_ = read(ready[0], &byte, 1) == 1 && byte == 'y';
    close(ready[0]);
    close(ready[1]);
  }
  ~OpenHolder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool opened() const { return opened_; }

 private:
  pid_t pid_ = -1;
  bool opened_ = false;
};

TEST_F(LeaseWaitTest, EachChangeWaitsUntilTheOtherProgramClosesTheFileAndLosesNothing) {
  struct Case {
    const char* what;
    const char* held;
    std::function<void(Board&)> change;
    std::optional<std::string> list_after, group_after;
  };
  const Case cases[] = {
      {"A", "QMRL.LST", [](Board& b) { AddOne(b, "BOB", "B.ZIP", 'n'); },
       kOld + kTheirs + RawEntry("BOB", "B.ZIP", "NO"), "Ann\r\n"},
      {"G", "QMRL.LST", [](Board& b) { AddForGroup(b, {"Ann"}, "B.ZIP", 'y'); },
       kOld + kTheirs + RawEntry("ANN", "B.ZIP", "YES"), "Ann\r\n"},
      {"C", "QMRL.LST", [](Board& b) { ClearOf(b, "ALICE", true); }, kTheirs, "Ann\r\n"},
      {"D", "QMRL.LST", [](Board& b) { DeleteList(b); }, std::nullopt, "Ann\r\n"},
      {"P", "QMRLGRP.1", [](Board& b) { Purge(b, '1'); }, kOld, std::nullopt},
  };
  for (const Case& c : cases) {
    WriteFile("QMRL.LST", kOld);
    WriteFile("QMRLGRP.1", "Ann\r\n");
    fs::remove("QMRL.BAK");
    const bool list_held = std::string(c.held) == "QMRL.LST";
    OpenHolder other(c.held, 1300ms, list_held ? kTheirs : "");
    ASSERT_TRUE(other.opened()) << c.what;
    TestBoard test;
    // Meanwhile a reader goes on at once.
    FlagEntries entries;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadAll(test.board, entries), dos::kOk);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << c.what << ": a reader waited";
    c.change(test.board);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1000ms) << c.what << ": did not wait";
    EXPECT_EQ(test.heard.waits, (std::vector<bool>{true, false})) << c.what;
    if (!test.heard.kinds.empty()) {
      EXPECT_EQ(test.heard.kinds[0], WaitKind::FileOpen) << c.what;
    }
    EXPECT_EQ(fs::exists("QMRL.LST") ? std::optional(ReadFile("QMRL.LST")) : std::nullopt, c.list_after) << c.what;
    EXPECT_EQ(fs::exists("QMRLGRP.1") ? std::optional(ReadFile("QMRLGRP.1")) : std::nullopt, c.group_after) << c.what;
  }
}

// An A that waits for the list held open, ended by SIGTERM after the given
// time: it is interrupted with nothing changed; its voluntary wake-ups.
long WakeUpsOfAnInterruptedWait(std::chrono::milliseconds until_signal) {
  TestBoard test;
  std::thread terminate([until_signal] {
    std::this_thread::sleep_for(until_signal);
    NoteSignal(SIGTERM);
  });
  rusage before{}, after{};
  getrusage(RUSAGE_THREAD, &before);
  AppendResult result = AppendResult::Written;
  EXPECT_EQ(AppendUserFlag(test.board, "BOB", "B.ZIP", 'n', result).kind, Outcome::Kind::Interrupted);
  getrusage(RUSAGE_THREAD, &after);
  terminate.join();
  ClearSignals();
  EXPECT_EQ(board::ReadBytes("QMRL.LST"), kOld);
  return after.ru_nvcsw - before.ru_nvcsw;
}

TEST_F(LeaseWaitTest, ASignalEndsTheWaitWithNothingChangedAndTheWaitSleeps) {
  WriteFile("QMRL.LST", kOld);
  OpenHolder other("QMRL.LST", 10s);
  ASSERT_TRUE(other.opened());
  const long wake_ups = WakeUpsOfAnInterruptedWait(1500ms);
  // Asleep, not polling: a handful of wake-ups in 1.5 s (the notice, a retry, the signal).
  EXPECT_LT(wake_ups, 15);
  std::printf("[ wake-ups ] %ld in the 1.5 s lease wait\n", wake_ups);
}

// A program that opens and closes the list in a tight loop while it also
// holds it open: every close is an event the wait hears of, and none lets
// the lease be had. The wait still tries at most ten times a second.
TEST_F(LeaseWaitTest, AWaitBesideATightLoopOfOpensWakesAtMostTenTimesASecond) {
  WriteFile("QMRL.LST", kOld);
  OpenHolder other("QMRL.LST", 10s);
  ASSERT_TRUE(other.opened());
  const pid_t looper = fork();
  if (looper == 0) {
    for (;;) close(open("QMRL.LST", O_RDONLY));
  }
  const long wake_ups = WakeUpsOfAnInterruptedWait(2000ms);
  kill(looper, SIGKILL);
  waitpid(looper, nullptr, 0);
  // Two seconds: twenty tries, each a wake-up and a pause, and the notice.
  EXPECT_LT(wake_ups, 50);
  std::printf("[ wake-ups ] %ld in a 2 s wait beside a tight loop of opens\n", wake_ups);
}

}  // namespace
