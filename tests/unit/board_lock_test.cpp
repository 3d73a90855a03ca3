// The board lock and the settling of an interrupted clear: the states a
// stopped clear can leave, a clear that another process is running, a wait
// that is told on the screen and ends on a signal, the lock of a process
// that ends however it ends, no command holding the lock while it waits for
// a key, and readers that never wait for it nor make its file.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "board_test_fixture.h"
#include "console/screen_board.h"
#include "core/board_change.h"
#include "core/board_lock.h"
#include "core/flag_ops.h"
#include "core/settle.h"
#include "lock_holder.h"
#include "screen/flag_commands.h"
#include "screen/group_commands.h"
#include "test_board.h"

namespace {

using namespace std::chrono_literals;
using BoardLockTest = BoardTest;

const std::string kOld = RawEntry("ALICE", "OLD.ZIP", "NO");
const std::string kNew = RawEntry("BOB", "NEW.ZIP", "YES");

TEST_F(BoardLockTest, SettlingFinishesAStoppedClearOrRemovesAStaleScratchCopyAndNothingElse) {
  struct {
    const char* what;
    const char *list, *backup, *scratch;  // nullptr: absent
    const char *list_after, *backup_after, *scratch_after;
    bool linked = false;  // the backup is a second name of the list, as a clear of ours makes it
  } const cases[] = {
      {"stopped between the renames", nullptr, "old", "new", "new", "old", nullptr},
      {"stopped before the renames", "old", "older", "new", "old", "older", nullptr},
      {"stale scratch, no backup", "old", nullptr, "new", "old", nullptr, nullptr},
      {"scratch alone is no state a clear leaves", nullptr, nullptr, "new", nullptr, nullptr, "new"},
      {"a finished clear", "new", "old", nullptr, "new", "old", nullptr},
      {"nothing at all", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      {"stopped between keeping the backup and the new list's rename", "old", nullptr, "new", "new", "old", nullptr,
       true},
  };
  for (const auto& c : cases) {
    for (const char* name : {"QMRL.LST", "QMRL.BAK", "QMRL.NEW"}) fs::remove(name);
    if (c.list) WriteFile("QMRL.LST", c.list);
    if (c.backup) WriteFile("QMRL.BAK", c.backup);
    if (c.linked) fs::create_hard_link("QMRL.LST", "QMRL.BAK");
    if (c.scratch) WriteFile("QMRL.NEW", c.scratch);
    EXPECT_EQ(Run([] { EndUnlessDone(SettleAtStart(ScreenBoard())); }), -1) << c.what;
    const std::pair<const char*, const char*> expected[] = {
        {"QMRL.LST", c.list_after}, {"QMRL.BAK", c.backup_after}, {"QMRL.NEW", c.scratch_after}};
    for (const auto& [name, bytes] : expected) {
      EXPECT_EQ(fs::exists(name), bytes != nullptr) << c.what << ": " << name;
      if (bytes) {
        EXPECT_EQ(ReadFile(name), bytes) << c.what << ": " << name;
      }
    }
  }
}

// The program makes its scratch copy only as QMRL.NEW, so that spelling
// alone is looked for (in one look, not a listing of the directory): a file
// another program named qmrl.new is no clear of ours and is left alone.
TEST_F(BoardLockTest, OnlyTheProgramsOwnSpellingIsAScratchCopy) {
  WriteFile("QMRL.BAK", "old");
  WriteFile("qmrl.new", "new");
  EXPECT_EQ(Run([] { EndUnlessDone(SettleAtStart(ScreenBoard())); }), -1);
  EXPECT_EQ(FindClearLeftover(), ClearLeftover::None);
  EXPECT_EQ(ReadFile("qmrl.new"), "new");
  EXPECT_FALSE(fs::exists("QMRL.LST"));
}

TEST_F(BoardLockTest, AClearThatAnotherProcessIsRunningIsNotTakenForAStoppedOne) {
  // The other copy stands between its two renames while it holds the lock.
  LockHolder other(
      300ms,
      [] {
        board::WriteBytes("QMRL.BAK", kOld);
        board::WriteBytes("QMRL.NEW", kNew);
        return true;
      },
      [] { return std::rename("QMRL.NEW", "QMRL.LST") == 0; });
  ASSERT_TRUE(other.took());
  EXPECT_EQ(Run([] { EndUnlessDone(SettleAtStart(ScreenBoard())); }), -1);
  EXPECT_EQ(other.Wait(), 0) << "the other copy's last rename failed";
  EXPECT_EQ(ReadFile("QMRL.LST"), kNew);
  EXPECT_EQ(ReadFile("QMRL.BAK"), kOld);
  EXPECT_FALSE(fs::exists("QMRL.NEW"));
}

TEST_F(BoardLockTest, AWaitOfOverASecondIsToldAndGoesOnByItselfWhenTheLockIsFree) {
  WriteFile("QMRL.LST", kOld);
  TestBoard test;
  const auto start = std::chrono::steady_clock::now();
  {
    LockHolder other(
        1300ms, [] { return true; },
        [] {
          std::ofstream("QMRL.LST", std::ios::binary | std::ios::app) << kNew;  // its own append
          return true;
        });
    ASSERT_TRUE(other.took());
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(AddOne(test.board, "CAROL", "C.ZIP", 'y'), AppendResult::Written);
    EXPECT_EQ(other.Wait(), 0);
    ASSERT_EQ(test.heard.switches.size(), 2u);
    // Asleep while it waits, not polling: up to the wait's end (the writes'
    // syncs after it are the disk's), a handful of wake-ups in 1.3 s where
    // ten tries a second would be thirteen more.
    const long wake_ups = test.heard.switches[1] - before.ru_nvcsw;
    std::printf("[ wake-ups ] %ld in the 1.3 s lock wait\n", wake_ups);
    EXPECT_LT(wake_ups, 10);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1300ms);
  EXPECT_EQ(test.heard.waits, (std::vector<bool>{true, false}));
  EXPECT_EQ(test.heard.kinds[0], WaitKind::AnotherCopy);
  EXPECT_EQ(ReadFile("QMRL.LST"), kOld + kNew + RawEntry("CAROL", "C.ZIP", "YES"));
}

TEST_F(BoardLockTest, ASignalDuringTheWaitEndsTheProgramAsAtAKeyWaitAndWritesNothing) {
  WriteFile("QMRL.LST", kOld);
  WriteFile("HERE.ZIP", "x");
  LockHolder other(10s);
  ASSERT_TRUE(other.took());
  std::thread terminate([] {
    std::this_thread::sleep_for(100ms);
    NoteSignal(SIGTERM);
  });
  const auto start = std::chrono::steady_clock::now();
  vc.Type("alice cooper\rhere.zip\ry");
  EXPECT_EQ(Run(AddUserFlag), 255);
  terminate.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_NE(VirtualConsole::AllText().find("^C"), std::string::npos);
  EXPECT_EQ(ReadFile("QMRL.LST"), kOld);
  EXPECT_FALSE(BoardLockIsFree());  // still the other's: the wait took nothing from it
}

// Files of the current directory this process has open.
int FilesOpenHere() {
  const std::string here = fs::current_path().string() + "/";
  int open_here = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = fs::read_symlink(entry.path(), ec).string();
    if (!ec && target.rfind(here, 0) == 0) ++open_here;
  }
  return open_here;
}

// A console that looks at the lock, and at the files held open, at every
// key wait: the board's own programs must be able to take the files
// whenever a person is reading the screen.
struct LockWatchingConsole : VirtualConsole {
  int waits = 0, held = 0, files_open = 0;
  std::optional<PcKey> WaitKey() override {
    ++waits;
    if (!BoardLockIsFree()) ++held;
    files_open += FilesOpenHere();
    return VirtualConsole::WaitKey();
  }
};

TEST_F(BoardLockTest, NoCommandHoldsTheLockOrAFileWhileItWaitsForAKey) {
  std::string list;
  for (int i = 0; i < 12; ++i) list += RawEntry("ALICE COOPER", "F" + std::to_string(i), "NO");
  struct {
    const char* what;
    void (*command)();
    std::string keys;
  } const cases[] = {
      {"A, missing file, proceed", AddUserFlag, "alice cooper\rgone.zip\ryy"},
      {"G, missing file, proceed", AddGroupFlags, "1gone.zip\ryyk"},
      {"C", ClearUserFlags, "bob marley\r"},
      {"D", DeleteAllFlags, "yk"},
      {"N", CreateGroup, "2Ann\rBob\r\rk"},
      {"P", PurgeGroup, "2k"},
      {"V, two pages", ViewFlags, "kk"},
      {"L", ListGroup, "1k"},
  };
  for (const auto& c : cases) {
    WriteFile("QMRL.LST", list);
    WriteFile("QMRLGRP.1", "Ann\r\nBob\r\n");
    LockWatchingConsole watch;
    watch.Type(c.keys);
    EXPECT_EQ(Run(c.command), -1) << c.what;
    EXPECT_GT(watch.waits, 0) << c.what;
    EXPECT_EQ(watch.held, 0) << c.what << ": the lock was held at a key wait";
    EXPECT_EQ(watch.files_open, 0) << c.what << ": a file was held open at a key wait";
    EXPECT_TRUE(BoardLockIsFree()) << c.what;
  }
}

}  // namespace

namespace {

// While another copy holds the board for as long as it likes, V and L show
// the files as they stand, at once, and change nothing.
TEST_F(BoardLockTest, ReadersNeitherWaitForTheLockNorWrite) {
  WriteFile("QMRL.LST", kOld + kNew);
  WriteFile("QMRLGRP.1", "Ann\r\nBob\r\n");
  LockHolder other(10s);
  ASSERT_TRUE(other.took());
  const struct {
    const char* what;
    void (*command)();
    const char* keys;
    const char* shown;
  } cases[] = {{"V", ViewFlags, "k", "2) BOB"}, {"L", ListGroup, "1k", "Bob"}};
  for (const auto& c : cases) {
    VirtualConsole reader;
    reader.Type(c.keys);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(c.command), -1) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << c.what << " waited";
    EXPECT_NE(reader.Seen().find(c.shown), std::string::npos) << c.what;
  }
  EXPECT_EQ(ReadFile("QMRL.LST"), kOld + kNew);
  EXPECT_EQ(ReadFile("QMRLGRP.1"), "Ann\r\nBob\r\n");
  EXPECT_FALSE(fs::exists("QMRL.NEW") || fs::exists("QMRL.BAK"));
}

}  // namespace

namespace {

// A forked child that takes the board lock as the program does and holds
// it until it is told to end (the pipe closed) or is killed.
class ChildHolder {
 public:
  ChildHolder() {
    int told[2];
    if (pipe(told) != 0) std::abort();
    pid_ = ForkLockTaker(
        [&](const std::function<void(bool)>& tell) {
          close(told[1]);
          TestBoard test;
          BoardLock lock;
          tell(lock.Take(test.board).ok());
          char byte;
          while (read(told[0], &byte, 1) > 0) {
          }
          _exit(0);
        },
        took_);
    close(told[0]);
    tell_ = told[1];
  }
  ~ChildHolder() { End(SIGKILL); }
  bool took() const { return took_; }
  // End it: signal 0 lets it end by itself, any other kills it with that.
  void End(int signal) {
    if (pid_ <= 0) return;
    if (signal != 0) kill(pid_, signal);
    close(tell_);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int tell_ = -1;
  bool took_ = false;
};

// Another copy's lock, taken through the program's own code in a forked
// child, keeps this process out (its wait runs out), and is free at once
// once that child ends, however it ends.
TEST_F(BoardLockTest, TheLockOfAProcessThatEndsInAnyWayIsFreeAtOnce) {
  for (const int signal : {0, SIGKILL, SIGSEGV}) {
    SCOPED_TRACE("ended by signal " + std::to_string(signal));
    ChildHolder other;
    ASSERT_TRUE(other.took());
    TestBoard test;
    test.board.wait_limit_ms = 200;
    {
      BoardLock lock;
      EXPECT_EQ(lock.Take(test.board).kind, Outcome::Kind::Busy);
      EXPECT_FALSE(lock.taken());
    }
    other.End(signal);
    const auto start = std::chrono::steady_clock::now();
    BoardLock lock;
    EXPECT_TRUE(lock.Take(test.board).ok());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 150ms);
  }
}

// The lock belongs to the descriptor that took it: another descriptor of
// the lock file opened and closed in the same process leaves it held.
TEST_F(BoardLockTest, ASecondDescriptorOfTheLockFileDoesNotDropTheLock) {
  TestBoard test;
  BoardLock lock;
  ASSERT_TRUE(lock.Take(test.board).ok());
  const int second = open(".qmparcel/lock", O_RDWR | O_CLOEXEC);
  ASSERT_GE(second, 0);
  close(second);
  const pid_t child = fork();
  if (child == 0) _exit(BoardLockIsFree() ? 1 : 0);
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "another process took the lock";
  lock.Release();
  EXPECT_TRUE(BoardLockIsFree());
}

// A reader that waits for another copy's step makes nothing: a board never
// changed has no lock file to wait on.
TEST_F(BoardLockTest, AReaderWaitingForOtherCopiesMakesNoLockFile) {
  TestBoard test;
  EXPECT_TRUE(WaitForOtherCopies(test.board).ok());
  EXPECT_FALSE(fs::exists(".qmparcel"));
  BoardLock lock;
  EXPECT_TRUE(lock.Take(test.board).ok());
  EXPECT_TRUE(fs::is_regular_file(".qmparcel/lock"));
}

}  // namespace
