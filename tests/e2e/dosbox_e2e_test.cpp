// The program beside a real DOS program under DOSBox, as most boards run:
// the board directory is drive C: of the emulator. The DOS programs are the
// tests' own (tests/dos/): DOSCOPY reads what the program wrote and appends
// an entry of its own; DOSHOLD keeps the list open for a while and then
// appends, rewrites or leaves it. Where DOSBox cannot run at all these tests
// fail and say so.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli_board.h"
#include "dosbox_runner.h"
#include "files_support.h"

namespace {

using namespace std::chrono_literals;
using dosbox::kDosCopy;
using dosbox::kDosHold;

// The one entry the DOS programs append.
const std::string kDosEntry = E("DOSUSER", "C:\\FILES\\DOS.TXT", "NO");
const std::string kSysop = E("SYSOP", "FILES/NEWS.TXT", "NO");
const std::string kAlice = E("ALICE COOPER", "FILES/NEWS.TXT", "YES");
const std::string kBob = E("BOB MARLEY", "FILES/NEWS.TXT", "NO");

class DosBoxBeside : public cli::Board {
 protected:
  // Run a command of ours on the board and require it to succeed.
  void Ours(std::vector<std::string> args) const {
    const cli::Result r = RunHere(args);
    ASSERT_EQ(r.status, 0) << args[0] << ": " << r.out << r.err;
  }
  // A list byte for byte, its entries named when it differs.
  void ExpectList(const char* name, const std::string& want) const {
    const std::string got = dir.Read(name);
    EXPECT_TRUE(got == want) << name << " holds " << files::Names(got) << "\nwanted " << files::Names(want);
  }
};

// What A, G and C wrote, the DOS side reads byte for byte; what it appended,
// we read as the list's last entry.
TEST_F(DosBoxBeside, RoundTrip) {
  Ours({"add", "sysop", "FILES/NEWS.TXT"});
  Ours({"add", "alice cooper", "FILES/NEWS.TXT"});
  Ours({"group", "create", "1", "Bob Marley", "Carol King"});
  Ours({"add", "--group", "1", "FILES/NEWS.TXT", "--delete"});
  Ours({"clear", "alice cooper"});
  const std::string list = dir.Read("QMRL.LST"), group = dir.Read("QMRLGRP.1");
  ASSERT_EQ(list.size(), 3 * 71u);  // SYSOP and the group's two
  ASSERT_EQ(group, "Bob Marley\r\nCarol King\r\n");

  dosbox::Run dos;
  dos.Start(dir.path(), kDosCopy, "");
  ASSERT_TRUE(dos.WaitForFile("DONE.FLG"));
  EXPECT_EQ(dos.WaitExit(), 0) << dos.Report();
  EXPECT_EQ(dos.ErrorLevel(), 0) << dos.Report();

  EXPECT_EQ(dir.Read("DOSLST.CPY"), list);
  EXPECT_EQ(dir.Read("DOSGRP.CPY"), group);
  ExpectList("QMRL.LST", list + kDosEntry);
  const cli::Result shown = RunHere({"list", "--format", "csv"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  const std::string last_row = "4,DOSUSER,C:\\FILES\\DOS.TXT,NO\r\n";
  ASSERT_GE(shown.out.size(), last_row.size());
  EXPECT_EQ(shown.out.substr(shown.out.size() - last_row.size()), last_row) << shown.out;
}

// The emulator keeps the host file open exactly while the DOS program has it
// open (which is what a lease on it can see), and its change lands whole.
TEST_F(DosBoxBeside, EmulatorHoldsTheHostFileWhileTheDosProgramHasItOpen) {
  struct Case {
    const char* mode;
    std::string after;
  };
  const Case cases[] = {
      {"A", kSysop + kAlice + kBob + kDosEntry},  // appended at the end
      {"R", kAlice + kBob},                       // cut and written back without the first
      {"N", kSysop + kAlice + kBob},              // left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("mode ") + c.mode);
    for (const char* flag : {"HELD.FLG", "DONE.FLG", "ERR.FLG"}) std::filesystem::remove(dir / flag);
    dir.Write("QMRL.LST", kSysop + kAlice + kBob);
    dosbox::Run dos;
    // Holds the list 2 seconds, then stays 2 seconds more with it closed.
    dos.Start(dir.path(), kDosHold, std::string("QMRL.LST ") + c.mode + " 2 2");
    ASSERT_TRUE(dos.WaitForFile("HELD.FLG"));
    EXPECT_TRUE(dos.HasOpen(dir / "QMRL.LST")) << dos.Report();
    ASSERT_TRUE(dos.WaitForFile("DONE.FLG", 10s));
    EXPECT_TRUE(dos.Running()) << "DOSBox ended with the program: the closed file proves nothing\n" << dos.Report();
    EXPECT_FALSE(dos.HasOpen(dir / "QMRL.LST")) << "the DOS program closed it\n" << dos.Report();
    ExpectList("QMRL.LST", c.after);
    EXPECT_EQ(dos.WaitExit(), 0) << dos.Report();
    EXPECT_EQ(dos.ErrorLevel(), 0) << dos.Report();
  }
}

// A command of ours that changes a file while a DOS program holds it open
// waits for the DOS program to close it, says so on standard error, then
// works on the file as the DOS program left it: nothing either side wrote
// is lost.
TEST_F(DosBoxBeside, OurChangeWaitsForTheDosProgram) {
  struct Case {
    const char* what;
    const char* file;
    const char* mode;
    std::vector<std::string> args;
    std::optional<std::string> lst, bak, group;  // none: not there afterwards
  };
  const std::string group = "Bob Marley\r\n";
  const Case cases[] = {
      {"a clear while the DOS program will append",
       "QMRL.LST",
       "A",
       {"clear", "alice cooper"},
       kSysop + kBob + kDosEntry,
       kSysop + kAlice + kBob + kDosEntry,
       group},
      {"an add while the DOS program will drop the first entry",
       "QMRL.LST",
       "R",
       {"add", "bob marley", "FILES/NEWS.TXT"},
       kAlice + kBob + kBob,
       std::nullopt,
       group},
      {"a group's add while the DOS program will append",
       "QMRL.LST",
       "A",
       {"add", "--group", "1", "FILES/NEWS.TXT"},
       kSysop + kAlice + kBob + kDosEntry + kBob,
       std::nullopt,
       group},
      {"a delete of the list while the DOS program has it",
       "QMRL.LST",
       "N",
       {"delete-all", "--yes"},
       std::nullopt,
       std::nullopt,
       group},
      {"a purge while the DOS program has the group",
       "QMRLGRP.1",
       "N",
       {"group", "purge", "1"},
       kSysop + kAlice + kBob,
       std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"HELD.FLG", "DONE.FLG", "ERR.FLG", "QMRL.BAK"}) std::filesystem::remove(dir / name);
    dir.Write("QMRL.LST", kSysop + kAlice + kBob);
    dir.Write("QMRLGRP.1", group);
    dosbox::Run dos;
    dos.Start(dir.path(), kDosHold, std::string(c.file) + " " + c.mode + " 3");
    ASSERT_TRUE(dos.WaitForFile("HELD.FLG"));
    const auto start = std::chrono::steady_clock::now();
    const cli::Result ours = RunHere(c.args);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1500ms) << "ours went on before the DOS program was done";
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_NE(ours.err.find(std::string("qmparcel: ") + c.file + " is open in another program"), std::string::npos)
        << "no notice of the wait: " << ours.err;
    ASSERT_TRUE(dos.WaitForFile("DONE.FLG", 10s));
    EXPECT_EQ(dos.WaitExit(), 0) << dos.Report();
    EXPECT_EQ(files::Contents(dir / "QMRL.LST"), c.lst);
    EXPECT_EQ(files::Contents(dir / "QMRL.BAK"), c.bak);
    EXPECT_EQ(files::Contents(dir / "QMRLGRP.1"), c.group);
  }
}

// A DOS program that appends entries one after another, opening the list by
// name each time, while clears of another user replace the list again and
// again: every entry it wrote is in the live list, once.
TEST_F(DosBoxBeside, EveryEntryTheDosProgramAppendsDuringClearsIsKept) {
  constexpr int kCount = 40;
  dir.Write("QMRL.LST", "");
  dosbox::Run dos;
  dos.Start(dir.path(), dosbox::kDosApp, "QMRL.LST " + std::to_string(kCount));
  int clears = 0;
  while (!dir.Exists("DONE.FLG") && !dir.Exists("ERR.FLG") && dos.Running()) {
    Ours({"add", "bob marley", "FILES/NEWS.TXT"});
    Ours({"clear", "bob marley"});
    ++clears;
  }
  EXPECT_EQ(dos.WaitExit(), 0) << dos.Report();
  EXPECT_EQ(dos.ErrorLevel(), 0) << dos.Report();
  Ours({"clear", "nobody"});
  const std::string list = dir.Read("QMRL.LST");
  int kept = 0;
  for (int i = 0; i < kCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "DOSBOX %03d", i);
    const std::string entry = E(name, "C:\\FILES\\DOS.TXT", "NO");
    kept += e2e::Occurrences(list, entry) == 1;
  }
  EXPECT_EQ(kept, kCount) << "beside " << clears << " clears";
  EXPECT_EQ(list.size(), kCount * 71u);
  std::printf("[ dosbox   ] %d entries appended under DOSBox beside %d clears: %d kept\n", kCount, clears, kept);
}

// A bounded wait for the DOS program: a cron job's --wait runs out while the
// emulator holds the list, and the job ends with status 5, naming the file
// and the emulator, the list as the DOS program left it.
TEST_F(DosBoxBeside, ABoundedWaitForTheDosProgramRunsOutWithStatus5) {
  dir.Write("QMRL.LST", kSysop + kAlice);
  dosbox::Run dos;
  const pid_t emulator = dos.Start(dir.path(), kDosHold, "QMRL.LST A 6");  // held 6 s, then appended
  ASSERT_TRUE(dos.WaitForFile("HELD.FLG"));
  const auto start = std::chrono::steady_clock::now();
  const cli::Result ours = RunHere({"add", "bob marley", "FILES/NEWS.TXT", "--wait", "1"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(ours.status, 5) << ours.err;
  EXPECT_NE(ours.err.find("qmparcel: QMRL.LST is open in dosbox, process " + std::to_string(emulator) +
                          "; the wait ran out and nothing was changed\n"),
            std::string::npos)
      << ours.err;
  EXPECT_GE(took, 1s);
  EXPECT_LT(took, 4s) << "it waited past its --wait";
  ASSERT_TRUE(dos.WaitForFile("DONE.FLG", 15s));
  EXPECT_EQ(dos.WaitExit(), 0) << dos.Report();
  ExpectList("QMRL.LST", kSysop + kAlice + kDosEntry);  // the DOS program's entry, and not ours
}

}  // namespace
