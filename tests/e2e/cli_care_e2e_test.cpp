// The command line as scripts really run it: with its standard streams
// closed, under a low descriptor limit, ended by a signal in the middle of a
// long step, and reading while another command stands inside its change.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_board.h"
#include "files_support.h"
#include "other_user.h"

namespace {

const std::string kSysop = E("SYSOP", "FILES/NEWS.TXT", "NO");
const std::string kAlice = E("ALICE COOPER", "FILES/NEWS.TXT", "YES");

class CliCare : public cli::Board {
 protected:
  // A shell script run in the board directory, the program named $Q in it
  // ($P: the one the stop library can be preloaded into).
  cli::Result Shell(const std::string& script) const {
    auto env = Env();
    env["Q"] = QM_BINARY;
    env["ANY_Q"] = e2e::ProgramForAnyUser(QM_BINARY);  // for runs as another user
    env["P"] = QM_PRELOADABLE_BINARY;
    env["STOP_LIB"] = QM_STOP_AT_LIB;
    env["PATH"] = "/usr/bin:/bin";
    // A sanitized program wants its runtime first; the stop library is harmless before it.
    env["ASAN_OPTIONS"] = "verify_asan_link_order=0:detect_leaks=0";
    cli::Invocation run;
    run.program = "/bin/sh";
    run.args = {"-c", script};
    run.env = env;
    run.cwd = dir.path().string();
    return cli::Execute(run);
  }
};

// Closed standard streams are given /dev/null, so no board file can get
// descriptor 1 or 2 and a report never lands in one; and a step needs no
// descriptor more than the lock file, the board directory it syncs through
// and the list, so a low limit still works.
TEST_F(CliCare, ClosedStreamsAndFewDescriptorsNeverTouchTheFilesWrongly) {
  dir.Write("QMRL.LST", kSysop + kAlice);
  dir.Write("QMRLGRP.1", "Bob Marley\r\n");
  std::filesystem::create_directory(dir / "QMRL.BAK");  // the clear's rotation fails: a report is written
  cli::Result closed = Shell("$Q clear sysop >&- 2>&-; echo $?; $Q group create 2 carol >&- 2>&-; echo $?");
  EXPECT_EQ(closed.out, "4\n0\n");
  EXPECT_EQ(dir.Read("QMRL.LST"), kSysop + kAlice);
  EXPECT_EQ(dir.Read("QMRLGRP.1"), "Bob Marley\r\n");
  EXPECT_EQ(dir.Read("QMRLGRP.2"), "carol\r\n");
  std::filesystem::remove(dir / "QMRL.BAK");

  cli::Result few = Shell("ulimit -n 6; $Q add sysop FILES/NEWS.TXT; echo status $?");
  EXPECT_EQ(few.out, "1 entry written for SYSOP.\nstatus 0\n") << few.err;
  EXPECT_EQ(dir.Read("QMRL.LST"), kSysop + kAlice + kSysop) << "written once, so a script's retry cannot double it";
}

// SIGTERM in the middle of a group's entries: the step stops after a whole
// entry, the process ends as the shell expects (128 + 15), and no entry is
// cut.
TEST_F(CliCare, AnEndingSignalStopsALongStepAfterAWholeEntry) {
  std::string names;
  for (int i = 0; i < 5000; ++i) names += "User " + std::to_string(i) + "\r\n";
  dir.Write("QMRLGRP.1", names);
  cli::Result r = Shell(
      "LD_PRELOAD=$STOP_LIB QMTEST_STOP=write-to:QMRL.LST $P add --group 1 FILES/NEWS.TXT & pid=$!\n"
      "until grep -q '^State:.*T' /proc/$pid/status 2>/dev/null; do sleep 0.01; done\n"
      "kill -TERM $pid; kill -CONT $pid; wait $pid; echo status $?");
  EXPECT_NE(r.out.find(" written for group 1.\nstatus 143\n"), std::string::npos) << r.out << r.err;
  const std::string list = dir.Read("QMRL.LST");
  EXPECT_EQ(list.size() % 71, 0u) << "an entry was cut";
  EXPECT_LT(list.size(), 5000u * 71) << "the signal did not stop the step";
}

// A list asked for while a clear stands between its link of QMRL.BAK and
// its rename waits for the clear and shows the list it made, never an empty one.
TEST_F(CliCare, AListDuringAClearWaitsForIt) {
  dir.Write("QMRL.LST", kSysop + kAlice);
  cli::Result r = Shell(
      "LD_PRELOAD=$STOP_LIB QMTEST_STOP=rename-to:QMRL.BAK $P clear sysop >/dev/null & clear=$!\n"
      "until grep -q '^State:.*T' /proc/$clear/status 2>/dev/null; do sleep 0.01; done\n"
      "$Q list --format csv > listed 2>/dev/null & list=$!\n"
      "sleep 0.5; kill -CONT $clear; wait $clear; wait $list; echo status $?; cat listed");
  EXPECT_EQ(r.out, "status 0\nnumber,user,file,delete\r\n1,ALICE COOPER,FILES/NEWS.TXT,YES\r\n") << r.err;
}

// A group made from standard input is made under one taking of the lock:
// another command sees it whole or not at all, never half written.
TEST_F(CliCare, AGroupMadeFromStandardInputIsWholeToEveryOtherCommand) {
  std::string names;
  for (int i = 0; i < 3000; ++i) names += "User " + std::to_string(i) + "\n";
  dir.Write("names.txt", names);
  cli::Result r = Shell(
      "LD_PRELOAD=$STOP_LIB QMTEST_STOP=write-to:QMRLGRP.NEW $P group create 4 < names.txt & create=$!\n"
      "until grep -q '^State:.*T' /proc/$create/status 2>/dev/null; do sleep 0.01; done\n"
      "$Q add --group 4 FILES/NEWS.TXT > added 2>&1 & add=$!\n"
      "sleep 0.3; kill -CONT $create; wait $create; echo create $?; wait $add; echo add $?; cat added");
  EXPECT_EQ(r.out,
            "QMRLGRP.4 created with 3000 names.\n3000 of them are not on the board: 'qmparcel group check 4' "
            "lists them.\ncreate 0\nadd 0\n3000 entries written for group 4.\n")
      << r.err;
  EXPECT_EQ(dir.Read("QMRL.LST").size(), 3000u * 71);
}

// check tells of a program that has the list open now (the next change
// will wait for it), naming it as /proc shows it.
TEST_F(CliCare, CheckNamesAProgramThatHasTheListOpen) {
  dir.Write("QMRL.LST", kSysop);
  const int held = open((dir / "QMRL.LST").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  cli::Result r = RunHere({"check"});
  close(held);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("QMRL.LST is open in another program just now (qm_e2e_tests, process " +
                       std::to_string(getpid()) + "): a change waits until it is closed\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(RunHere({"check"}).out.find("QMRL.LST is open"), std::string::npos) << "closed again";
}

// A board directory where this user cannot make the lock file cannot be
// locked: every change is refused in one line that names the way on,
// reading still works, check says so, and QMPARCEL_LOCK=off (one copy at a
// time) works unlocked.
TEST_F(CliCare, ABoardThatCannotBeLockedIsNeverChangedSilently) {
  if (getuid() != 0) GTEST_SKIP() << "needs root to run the program as nobody";
  dir.Write("QMRL.LST", kSysop);
  // The files as a board shared with a sysop's group has them: theirs to write.
  for (const char* name : {"QMRL.LST", "QMNODE.DAT", "QMUSERS.PTR"}) chmod((dir / name).c_str(), 0666);
  chmod(dir.path().c_str(), 0755);  // others may enter and read, not make files
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  cli::Result refused = Shell(as_nobody + "$ANY_Q add sysop FILES/NEWS.TXT --force; echo status $?");
  cli::Result listed = Shell(as_nobody + "$ANY_Q list --format csv; echo status $?");
  cli::Result checked = Shell(as_nobody + "$ANY_Q check; echo status $?");
  cli::Result unlocked =
      Shell(as_nobody + "env QMPARCEL_LOCK=off $ANY_Q add sysop FILES/NEWS.TXT --force; echo status $?");
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(refused.out, "status 1\n");
  EXPECT_EQ(refused.err, "qmparcel: could not lock the board directory " + dir.path().string() +
                             ": .qmparcel cannot be made or opened (Permission denied); two copies changing it "
                             "unlocked lose entries, so nothing is changed. If only one copy of qmparcel ever runs "
                             "on this board, set QMPARCEL_LOCK=off to work without the lock\n");
  EXPECT_EQ(listed.out, "number,user,file,delete\r\n1,SYSOP,FILES/NEWS.TXT,NO\r\nstatus 0\n") << listed.err;
  EXPECT_NE(checked.out.find("cannot be locked: .qmparcel cannot be made or opened (Permission denied); every "
                             "change is refused"),
            std::string::npos)
      << checked.out;
  EXPECT_EQ(unlocked.out, "1 entry written for SYSOP.\nstatus 0\n") << unlocked.err;
  EXPECT_EQ(dir.Read("QMRL.LST"), kSysop + kSysop);
}

// The name of a program that holds the list is another user's choice: it is
// shown in check and in the wait's notice with every byte that is not
// printable ASCII escaped, so it can never drive the terminal or a log viewer.
TEST_F(CliCare, AHoldersChosenNameReachesNoTerminalRaw) {
  dir.Write("QMRL.LST", kSysop);
  const char kName[] = "\x1b]0;pwn\x07\x1b[2J";  // a title, then a cleared screen
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const std::string list = (dir / "QMRL.LST").string();
  const pid_t holder = fork();
  if (holder == 0) {
    prctl(PR_SET_NAME, kName);
    const int fd = open(list.c_str(), O_RDONLY);
    if (write(ready[1], "y", 1) != 1 || fd < 0) _exit(1);
    sleep(2);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  const cli::Result checked = RunHere({"check"});
  const cli::Result added = RunHere({"add", "sysop", "FILES/NEWS.TXT"});  // waits the two seconds out
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  for (const cli::Result* r : {&checked, &added}) {
    const std::string all = r->out + r->err;
    EXPECT_EQ(all.find('\x1b'), std::string::npos) << all;
    EXPECT_EQ(all.find('\x07'), std::string::npos) << all;
  }
  EXPECT_NE(checked.out.find("(\\x1B]0;pwn\\x07\\x1B[2J, process "), std::string::npos) << checked.out;
  EXPECT_NE(added.err.find("is open in another program (\\x1B]0;pwn\\x07\\x1B[2J, process "), std::string::npos)
      << added.err;
  EXPECT_EQ(added.status, 0);
}

}  // namespace
