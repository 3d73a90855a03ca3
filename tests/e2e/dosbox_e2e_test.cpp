// The program beside a real DOS program under DOSBox, as most boards run:
// the board directory is drive C: of the emulator. The DOS programs are the
// tests' own (tests/dos/): DOSCOPY reads what the program wrote and appends
// an entry of its own; DOSHOLD keeps the list open for a while and then
// appends, rewrites or leaves it. Where DOSBox cannot run at all these tests
// fail and say so.
#include <gtest/gtest.h>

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

// A command of ours that changes the list while a DOS program holds it open
// waits for the DOS program to close it, then works on the list the DOS
// program left: nothing either side wrote is lost.
// Disabled until the program waits for other programs that have the list
// open; today the clear puts the DOS program's entry into QMRL.BAK and the
// add's entry is cut away by the rewrite.
TEST_F(DosBoxBeside, DISABLED_OurChangeWaitsForTheDosProgram) {
  struct Case {
    const char* what;
    const char* mode;
    std::vector<std::string> args;
    std::string lst, bak;  // bak empty: no backup made
  };
  const Case cases[] = {
      {"a clear while the DOS program will append", "A", {"clear", "alice cooper"}, kSysop + kBob + kDosEntry,
       kSysop + kAlice + kBob + kDosEntry},
      {"an add while the DOS program will drop the first entry", "R", {"add", "bob marley", "FILES/NEWS.TXT"},
       kAlice + kBob + kBob, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"HELD.FLG", "DONE.FLG", "ERR.FLG", "QMRL.BAK"}) std::filesystem::remove(dir / name);
    dir.Write("QMRL.LST", kSysop + kAlice + kBob);
    dosbox::Run dos;
    dos.Start(dir.path(), kDosHold, std::string("QMRL.LST ") + c.mode + " 3");
    ASSERT_TRUE(dos.WaitForFile("HELD.FLG"));
    const cli::Result ours = RunHere(c.args);
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_NE(ours.err.find("QMRL.LST"), std::string::npos) << "no notice of the wait: " << ours.err;
    ASSERT_TRUE(dos.WaitForFile("DONE.FLG", 10s));
    EXPECT_EQ(dos.WaitExit(), 0) << dos.Report();
    ExpectList("QMRL.LST", c.lst);
    if (c.bak.empty()) EXPECT_FALSE(dir.Exists("QMRL.BAK"));
    else ExpectList("QMRL.BAK", c.bak);
  }
}

}  // namespace
