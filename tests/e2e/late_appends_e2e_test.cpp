// Beside a program that opens the list by name as the board's DOS programs
// do (open it for reading and writing, or make it when that fails; go to its
// end; write one entry; close), while the command line loops over changes
// that replace or remove the file: no appended entry is ever lost, and none
// of a user that was never cleared.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_board.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using e2e::Occurrences;

constexpr int kRecord = 71;

// The entry the appender writes as its i-th.
std::string DosEntry(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "DOS %04d", i);
  return E(name, "D.ZIP", "NO");
}

// How the board's DOS programs add a line to a group: the same way, by name.
std::string DosLine(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "Dos %04d\r\n", i);
  return name;
}

// A child process appending count records to file, gap apart, as a DOS
// program does it. Everything it needs is made before the fork.
class Appender {
 public:
  Appender(const fs::path& file, std::vector<std::string> records, std::chrono::milliseconds gap)
      : path_(file.string()), records_(std::move(records)) {
    pid_ = fork();
    if (pid_ != 0) return;
    for (const std::string& record : records_) {
      int fd = open(path_.c_str(), O_RDWR);
      if (fd < 0) fd = open(path_.c_str(), O_RDWR | O_CREAT, 0666);
      if (fd < 0) _exit(1);
      lseek(fd, 0, SEEK_END);
      if (write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) _exit(2);
      close(fd);
      usleep(static_cast<useconds_t>(gap.count() * 1000));
    }
    _exit(0);
  }
  ~Appender() { Wait(); }
  // True while it still appends.
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
  }
  int Wait() {
    while (Running()) usleep(1000);
    return status_;
  }

 private:
  std::string path_;
  std::vector<std::string> records_;
  pid_t pid_ = -1;
  int status_ = -1;
};

std::vector<std::string> Records(int count, std::string (*make)(int)) {
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) records.push_back(make(i));
  return records;
}

class LateAppends : public cli::Board {
 protected:
  // Every snapshot the history keeps, joined.
  std::string Snapshots() const {
    std::string all;
    const fs::path history = dir / ".qmparcel/history";
    if (!fs::exists(history)) return all;
    for (const auto& entry : fs::directory_iterator(history)) {
      const std::string name = entry.path().filename().string();
      if (name.size() == 10 && (name.ends_with(".LST") || name.ends_with(".GRP")))
        all += dir.Read(".qmparcel/history/" + name);
    }
    return all;
  }
  // Run one command of a loop; the refusals a loop meets on the way (a group
  // made by the appender first, a restore of nothing) are no failure.
  void Step(std::vector<std::string> args) {
    const cli::Result r = RunHere(std::move(args));
    ASSERT_TRUE(r.status == 0 || r.status == 1) << r.err;
    ++steps_;
  }
  // The same, paced, where the test looks in the snapshots afterwards: the
  // history keeps the last 100, and a loop must not outrun them.
  void PacedStep(std::vector<std::string> args) {
    Step(std::move(args));
    std::this_thread::sleep_for(30ms);
  }
  int steps_ = 0;
};

// A clear of another user, again and again (each one replaces the list, as
// that user has an entry each time): every entry the DOS program appended is
// in the live list, once, and so is every entry of the user that was never
// cleared.
TEST_F(LateAppends, NoEntryAppendedDuringClearsIsLost) {
  const int kCount = 500;  // the soak: 500 appends, 10 ms apart, beside a loop of add and clear
  dir.Write("QMRL.LST", "");
  int keeper = 0;
  {
    Appender dos(dir / "QMRL.LST", Records(kCount, DosEntry), 10ms);
    while (dos.Running()) {
      Step({"add", "sysop", "files/news.txt"});
      ++keeper;
      Step({"add", "bob marley", "files/news.txt"});
      Step({"clear", "bob marley"});
    }
    ASSERT_EQ(dos.Wait(), 0);
  }
  Step({"clear", "nobody"});  // whatever the last step left is settled
  const std::string list = dir.Read("QMRL.LST");
  int lost = 0;
  for (int i = 0; i < kCount; ++i) lost += Occurrences(list, DosEntry(i)) != 1;
  EXPECT_EQ(lost, 0) << "of " << kCount << " appended";
  EXPECT_EQ(Occurrences(list, E("SYSOP", "FILES/NEWS.TXT", "NO")), keeper);
  EXPECT_EQ(list.size() % kRecord, 0u);
  EXPECT_FALSE(dir.Exists("QMRL.NEW"));
  std::printf("[ soak     ] %d appends beside %d commands: %d lost\n", kCount, steps_, lost);
}

// Restores put back the list as it was, so an entry appended before a
// restore may be taken back with it; it is then in the snapshot the restore
// kept. None is anywhere else, and none is lost.
TEST_F(LateAppends, EveryEntryAppendedDuringRestoresIsInTheListOrAKeptSnapshot) {
  const int kCount = 150;
  dir.Write("QMRL.LST", E("BOB MARLEY", "A.ZIP", "NO"));
  Step({"clear", "bob marley"});  // change 1: the list with Bob, to be put back again and again
  {
    Appender dos(dir / "QMRL.LST", Records(kCount, DosEntry), 10ms);
    while (dos.Running()) PacedStep({"restore", "1", "--yes"});
    ASSERT_EQ(dos.Wait(), 0);
  }
  Step({"clear", "nobody"});
  const std::string list = dir.Read("QMRL.LST"), kept = Snapshots();
  int lost = 0;
  for (int i = 0; i < kCount; ++i) lost += Occurrences(list, DosEntry(i)) + Occurrences(kept, DosEntry(i)) == 0;
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(list.size() % kRecord, 0u);
}

// A delete removes what the list held when it began; what is appended while
// it runs or after it is in the list that takes its place. So every entry is
// in the live list or in a delete's snapshot.
TEST_F(LateAppends, EveryEntryAppendedDuringDeletesIsInTheListOrTheDeletedOne) {
  const int kCount = 150;
  dir.Write("QMRL.LST", E("BOB MARLEY", "A.ZIP", "NO"));
  {
    Appender dos(dir / "QMRL.LST", Records(kCount, DosEntry), 10ms);
    while (dos.Running()) {
      PacedStep({"delete-all", "--yes"});
      Step({"add", "sysop", "files/news.txt"});
    }
    ASSERT_EQ(dos.Wait(), 0);
  }
  Step({"clear", "nobody"});
  const std::string list = dir.Exists("QMRL.LST") ? dir.Read("QMRL.LST") : "", kept = Snapshots();
  int lost = 0;
  for (int i = 0; i < kCount; ++i) lost += Occurrences(list, DosEntry(i)) + Occurrences(kept, DosEntry(i)) == 0;
  EXPECT_EQ(lost, 0);
}

// The same for a group purged and made again while lines are added to it.
TEST_F(LateAppends, EveryLineAppendedDuringPurgesIsInTheGroupOrThePurgedOne) {
  const int kCount = 150;
  {
    Appender dos(dir / "QMRLGRP.1", Records(kCount, DosLine), 10ms);
    while (dos.Running()) {
      PacedStep({"group", "purge", "1"});
      Step({"group", "create", "1", "Carol King"});
    }
    ASSERT_EQ(dos.Wait(), 0);
  }
  Step({"clear", "nobody"});
  const std::string group = dir.Exists("QMRLGRP.1") ? dir.Read("QMRLGRP.1") : "", kept = Snapshots();
  int lost = 0;
  for (int i = 0; i < kCount; ++i) lost += Occurrences(group, DosLine(i)) + Occurrences(kept, DosLine(i)) == 0;
  EXPECT_EQ(lost, 0);
}

}  // namespace

#include "board_session.h"
#include "files_support.h"

namespace {

// The kernel's lease-break time, lowered for one test: an open that waits
// for a lease longer than that gets the file whatever the holder does.
class LeaseBreakTime {
 public:
  explicit LeaseBreakTime(int seconds) : before_(Read()) { Write(std::to_string(seconds)); }
  ~LeaseBreakTime() { Write(before_); }
  bool set() const { return !before_.empty(); }

 private:
  static constexpr const char* kPath = "/proc/sys/fs/lease-break-time";
  static std::string Read() {
    std::ifstream in(kPath);
    std::string value;
    in >> value;
    return value;
  }
  void Write(const std::string& value) const {
    if (!before_.empty()) std::ofstream(kPath) << value;
  }
  std::string before_;
};

using LeaseBroken = BoardSession;

// G of 5,000 names stopped at its fourth large write, longer than the
// lease-break time: the DOS program that opened the list meanwhile gets it
// from the kernel and appends. The step heeds the break: it lets the lease
// go, waits for that program as at its start, and writes the rest after its
// entry, never over it.
TEST_F(LeaseBroken, AStepHeldPastTheLeaseBreakTimeOverwritesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set the lease-break time";
  const LeaseBreakTime short_break(2);
  if (!short_break.set()) GTEST_SKIP() << "no lease-break time to set here";
  std::string group, old_list;
  for (int i = 0; i < 5000; ++i) group += "Member " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 100; ++i) old_list += e2e::Entry("USER " + std::to_string(i), "OLD.ZIP", "NO");
  dir.Write("QMRLGRP.5", group);
  dir.Write("QMRL.LST", old_list);
  dir.Write("HERE.ZIP", "zip");
  PtyProgram p(files::StopAt(Options(), "write-to:QMRL.LST:4"));
  ASSERT_TRUE(AtMenu(p));
  const files::Script g = files::GroupFlagScript('5', "here.zip", "y");
  ASSERT_TRUE(files::RunStepsUntilEnd(p, g));
  ASSERT_TRUE(files::Stopped(p));
  const auto start = std::chrono::steady_clock::now();
  {
    Appender dos(dir / "QMRL.LST", {e2e::Entry("DOSUSER", "DOS.TXT", "NO")}, 0ms);  // waits for the lease
    ASSERT_EQ(dos.Wait(), 0);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms) << "the open waited the lease-break time";
  p.Signal(SIGCONT);
  ASSERT_TRUE(files::Finished(p, g, 20000ms));
  p.Send(" q");
  ASSERT_EQ(p.WaitExit(), 0);
  const std::string list = dir.Read("QMRL.LST");
  EXPECT_EQ(list.size(), (100 + 5000 + 1) * 71u);
  EXPECT_EQ(list.substr(0, old_list.size()), old_list);
  EXPECT_EQ(Occurrences(list, e2e::Entry("DOSUSER", "DOS.TXT", "NO")), 1);
  int members = 0;
  for (int i = 0; i < 5000; ++i)
    members += Occurrences(list, e2e::Entry("MEMBER " + std::to_string(i), "HERE.ZIP", "YES"));
  EXPECT_EQ(members, 5000);
}

}  // namespace
