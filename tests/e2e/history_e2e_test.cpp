// The history in the real binary: each step that replaces or removes a file,
// on the screen and on the command line, taken back with restore byte for
// byte (its mode too), the journal saying who did what; the screens not a
// byte different for it; and a history that cannot be written, or was
// edited, cut or emptied by hand, never stopping a command.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/statvfs.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli_board.h"
#include "files_support.h"

namespace {

namespace fs = std::filesystem;
using cli::Result;

// The three entries differ only in user and delete mark, and expected lists are built by joining
// them in order. kSysop is also what "add sysop files/news.txt" appends, since typed names are
// stored in upper case.
const std::string kAlice = E("ALICE COOPER", "FILES/NEWS.TXT", "YES");
const std::string kBob = E("BOB MARLEY", "FILES/NEWS.TXT", "NO");
const std::string kSysop = E("SYSOP", "FILES/NEWS.TXT", "NO");

// One journal line's fields.
using Fields = std::vector<std::string>;

using e2e::JournalOf;

// "D QMRL.LST deleted, 3 entries; snapshot stored": command, file and change of a line.
std::string What(const Fields& line) { return line.size() == 7 ? line[4] + " " + line[5] + " " + line[6] : "?"; }

// Masks out the file type and keeps the permission bits along with set-id and sticky. A file that
// cannot be examined gives 0, so a missing file fails a comparison with 0640 instead of passing
// unnoticed.
unsigned ModeOf(const fs::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Runs the command line on a fresh board and reads the journal back. The number in field 1 of a
// line is what restore takes, so the order of the commands in a test fixes the numbers used later
// in it.
class History : public cli::Board {
 protected:
  Result Run(std::vector<std::string> args, const std::map<std::string, std::string>& extra = {}) const {
    auto env = Env();
    // insert keeps a value that is already there, so extra can add a variable but not replace one
    // that Env() sets. A test that must replace one, such as QMPATH, builds its own map and calls
    // cli::Execute directly.
    env.insert(extra.begin(), extra.end());
    return cli::Execute(std::move(args), env, dir.path().string());
  }
  std::vector<Fields> Journal() const { return JournalOf(dir.path()); }
  // "none" means that the journal has no line at all, while "?" from What means a last line
  // without exactly seven fields, so a failure message tells the two apart.
  std::string LastWhat() const {
    const auto lines = Journal();
    return lines.empty() ? "none" : What(lines.back());
  }
};

TEST_F(History, DeleteAllByMistakeComesBackWholeWithItsModeAndTheJournalSaysWho) {
  dir.Write("QMRL.LST", kAlice + kBob + kSysop);
  // 0640 is not the 0644 that a newly created file gets under the common umask, so a restore that
  // brought back the bytes but forgot the mode would be noticed below.
  chmod((dir / "QMRL.LST").c_str(), 0640);
  ASSERT_EQ(Run({"delete-all", "--yes"}).status, 0);
  ASSERT_FALSE(dir.Exists("QMRL.LST"));
  const std::vector<Fields> lines = Journal();
  // The lines below index lines[0], so a wrong count has to end the test here.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][1], "1");
  EXPECT_FALSE(lines[0][2].empty()) << "the login name";
  EXPECT_EQ(lines[0][3], "cli");
  EXPECT_EQ(What(lines[0]), "delete-all QMRL.LST deleted, 3 entries; snapshot stored");
  // The form is 20 characters, such as 2026-12-23T10:15:02Z: ten for the date, T at index 10,
  // eight for the time and Z at the end. The value itself comes from the clock and is not
  // compared.
  EXPECT_TRUE(lines[0][0].size() == 20 && lines[0][0][10] == 'T' && lines[0][0].back() == 'Z') << lines[0][0];

  const Result asked = Run({"restore", "1"});
  EXPECT_EQ(asked.status, 0) << "a preview refuses nothing";
  EXPECT_NE(asked.out.find("put QMRL.LST back as it was before change 1"), std::string::npos) << asked.out;
  EXPECT_NE(asked.out.find("3 entries, now no file.\nNo later change to QMRL.LST is taken back with it.\n"),
            std::string::npos)
      << asked.out;
  EXPECT_FALSE(dir.Exists("QMRL.LST")) << "without --yes nothing changes";

  // The restore gets a journal line of its own, number 2, which is the number its output offers
  // for taking it back.
  const Result done = Run({"restore", "1", "--yes"});
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out,
            "QMRL.LST is back as it was before change 1: 3 entries.\n"
            "Change 2 takes this back: qmparcel restore 2\n");
  EXPECT_EQ(dir.Read("QMRL.LST"), kAlice + kBob + kSysop);
  EXPECT_EQ(ModeOf(dir / "QMRL.LST"), 0640u);
  // The list did not exist when the restore ran, so the line ends in "no file before" and mentions
  // no snapshot: there was nothing to keep.
  EXPECT_EQ(LastWhat(), "restore QMRL.LST put back as before change 1: 3 entries; no file before");
}

// Each restore here takes a number too: 1 is the purge, 2 the creation, 3 to 5 restores, 6 the
// delete-all, 7 and 8 restores again. Inserting a command anywhere shifts the numbers after it.
TEST_F(History, ARestoreIsTakenBackTheSameWay) {
  dir.Write("QMRLGRP.2", "SYSOP\r\nBOB MARLEY\r\n");
  ASSERT_EQ(Run({"group", "purge", "2"}).status, 0);
  ASSERT_EQ(Run({"group", "create", "2", "Carol King"}).status, 0);
  // "Before change 1" is the two-name file written by hand above. Carol King's group, which stands
  // in its place now, is stored as the snapshot of change 3, and that is what "restore 3" brings
  // back next.
  ASSERT_EQ(Run({"restore", "1", "--yes"}).status, 0);  // the purged group over the new one
  EXPECT_EQ(dir.Read("QMRLGRP.2"), "SYSOP\r\nBOB MARLEY\r\n");
  EXPECT_EQ(LastWhat(), "restore QMRLGRP.2 put back as before change 1: 2 names, 1 name before; snapshot stored");
  ASSERT_EQ(Run({"restore", "3", "--yes"}).status, 0);  // the restore itself taken back
  EXPECT_EQ(dir.Read("QMRLGRP.2"), "Carol King\r\n");
  // Change 4 replaced the two-name group with Carol King's, so going back to before 4 gives the
  // two names once more.
  ASSERT_EQ(Run({"restore", "4", "--yes"}).status, 0);
  EXPECT_EQ(dir.Read("QMRLGRP.2"), "SYSOP\r\nBOB MARLEY\r\n");
  // A restore that put back a file where there was none is taken back by removing it.
  dir.Write("QMRL.LST", kAlice);
  ASSERT_EQ(Run({"delete-all", "--yes"}).status, 0);
  ASSERT_EQ(Run({"restore", "6", "--yes"}).status, 0);
  // Before change 7 there was no list, because change 6 had deleted it. Taking 7 back therefore
  // removes the file, and the entry it held goes into a snapshot first.
  ASSERT_EQ(Run({"restore", "7", "--yes"}).status, 0);
  EXPECT_FALSE(dir.Exists("QMRL.LST"));
  EXPECT_EQ(LastWhat(), "restore QMRL.LST removed as before change 7: 1 entry; snapshot stored");
}

TEST_F(History, EveryChangeOfTheCommandLineHasItsLine) {
  dir.Write("QMRLGRP.1", "Alice Cooper\r\nbob marley\r\n");
  ASSERT_EQ(Run({"add", "alice cooper", "files/news.txt", "--delete"}).status, 0);
  ASSERT_EQ(Run({"add", "--group", "1", "files/news.txt"}).status, 0);
  // It ends with status 0 but uses up no number, so the next clear is change 3. The screen's C
  // differs: it records a clear that removed 0 entries.
  ASSERT_EQ(Run({"clear", "nobody"}).status, 0);  // changes nothing, so no line
  ASSERT_EQ(Run({"clear", "bob marley"}).status, 0);
  ASSERT_EQ(Run({"group", "create", "3", "Ann", "Bea"}).status, 0);
  const std::vector<Fields> lines = Journal();
  std::vector<std::string> whats;
  for (const Fields& line : lines) whats.push_back(line[1] + " " + What(line));
  EXPECT_EQ(whats, (std::vector<std::string>{
                       "1 add QMRL.LST added 1 entry: ALICE COOPER, FILES/NEWS.TXT, delete YES",
                       "2 add --group QMRL.LST added 2 entries from QMRLGRP.1: FILES/NEWS.TXT, delete NO",
                       "3 clear QMRL.LST removed 1 entry of BOB MARLEY; snapshot stored",
                       "4 group create QMRLGRP.3 created with 2 names",
                   }));
  // The limit keeps the newest changes but still lists them oldest first: of four changes, 3 and 4
  // are shown, beginning with 3.
  const Result json = Run({"history", "--format", "json", "--limit", "2"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out.substr(0, 14), "[\n{\"number\":3,");
  // The journal keeps "; snapshot stored" at the end of the change text. The listing takes it off
  // there and reports it in a field of its own, as "kept".
  EXPECT_NE(json.out.find("\"command\":\"clear\",\"file\":\"QMRL.LST\",\"change\":\"removed 1 entry of BOB MARLEY\","
                          "\"snapshot\":\"kept\"}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"snapshot\":\"none\"}\n]\n"), std::string::npos) << json.out;
}

// Changes: 1 is the add, 2 deletes Alice's and the sysop's entries, 3 deletes Bob's. Writing kBob
// by hand between them leaves no line, and it gives the two deletions different snapshots.
TEST_F(History, RestoreRefusesWhatItCannotPutBack) {
  dir.Write("QMRL.LST", kAlice);
  ASSERT_EQ(Run({"add", "sysop", "files/news.txt"}).status, 0);
  ASSERT_EQ(Run({"delete-all", "--yes"}).status, 0);
  dir.Write("QMRL.LST", kBob);
  ASSERT_EQ(Run({"delete-all", "--yes"}).status, 0);
  // A snapshot is named by its change number in six digits. Removing it by hand leaves the journal
  // line still saying "stored", so restore, history and check must look for the file itself.
  fs::remove(dir / ".qmparcel/history/000003.LST");
  // The cases run in order on one board, and only "restore 2" changes the list. Status 1 is a
  // refusal of a well-formed request, status 2 a NUMBER that is no change number at all.
  const struct {
    std::vector<std::string> args;
    std::string err;
    int status;
  } cases[] = {
      {{"restore", "9", "--yes"},
       "qmparcel: restore refused: the history has no change 9 ('qmparcel history' lists them)\n",
       1},
      {{"restore", "1", "--yes"},
       "qmparcel: restore refused: change 1 (add) replaced no file, so there is nothing to put "
       "back; qmparcel remove SYSOP FILES/NEWS.TXT takes out the entry it added\n",
       1},
      {{"restore", "3", "--yes"},
       "qmparcel: restore refused: the snapshot of change 3, .qmparcel/history/000003.LST, is missing\n",
       1},
      {{"restore", "2", "--yes"}, "", 0},
      {{"restore", "0"},
       "qmparcel: NUMBER is the number of a change, as 'qmparcel history' shows it\n"
       "usage: qmparcel [-C DIR] restore NUMBER [--yes] [--wait SECONDS]\n",
       2},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.err, c.err) << c.args[1];
    EXPECT_EQ(r.status, c.status) << c.args[1];
  }
  // The result of the one successful restore, still in place after the wrong usage that follows
  // it: the list as it stood before change 2, with the entry that change 1 had added.
  EXPECT_EQ(dir.Read("QMRL.LST"), kAlice + E("SYSOP", "FILES/NEWS.TXT", "NO"));
  const Result listed = Run({"history"});
  EXPECT_NE(listed.out.find("deleted, 1 entry  (snapshot missing)\n"), std::string::npos) << listed.out;
  EXPECT_NE(Run({"check"}).out.find("the snapshot of change 3 is missing from"), std::string::npos);
}

// The journal's times set by hand, line n at 10:15:0n UTC, so what is shown
// of them can be told exactly.
void SetJournalTimes(const fs::path& board) {
  std::string journal;
  int n = 0;
  for (const Fields& line : JournalOf(board)) {
    // The seconds are a fixed 0 and one digit, so this suits a journal of up to nine lines. The
    // preview test has six, giving 10:15:01 to 10:15:06.
    journal += "2026-12-23T10:15:0" + std::to_string(++n) + "Z";
    // Starts at field 1 because field 0 is the old time, which the line above has just replaced.
    for (size_t i = 1; i < line.size(); ++i) journal += "\t" + line[i];
    journal += "\n";
  }
  board::WriteBytes(board / ".qmparcel/history/journal", journal);
}

// restore without --yes: what it would do, every later change to that file
// it takes back with it (never another file's), and that it can itself be
// taken back, in local time; status 0 and nothing changed. --yes does it
// and says which changes went with it.
TEST_F(History, ARestorePreviewNamesEveryLaterChangeItTakesBack) {
  // The list goes from 4 entries to 5 (Carol), 3 (both sysop entries cleared), 4 (sysop), 3 (Bob
  // removed) and 4 (Alice). Before change 2 it had 5, hence "5 entries, now 4 entries" in the
  // preview.
  dir.Write("QMRL.LST", kAlice + kBob + kSysop + kSysop);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"add", "carol king", "files/news.txt"},     // 1
                                             {"clear", "sysop"},                          // 2: 5 entries, then 3
                                             {"add", "sysop", "files/news.txt"},          // 3
                                             {"group", "create", "2", "Ann"},             // 4: another file
                                             {"remove", "bob marley", "files/news.txt"},  // 5
                                             {"add", "alice cooper", "files/news.txt"}})  // 6
    ASSERT_EQ(Run(args).status, 0) << args[0];
  SetJournalTimes(dir.path());
  // The login name depends on who runs the tests, so the expected text takes it from the journal.
  // The list is kept to compare with after the preview, and again after the restore itself is
  // taken back.
  const std::string list = dir.Read("QMRL.LST"), user = Journal()[0][2];
  // In a POSIX zone string the sign is reversed: XYZ-2 is two hours east of UTC. So 10:15:02 in
  // the journal is shown as 12:15:02+02:00.
  const Result preview = Run({"restore", "2"}, {{"TZ", "XYZ-2"}});
  EXPECT_EQ(preview.status, 0);
  EXPECT_EQ(preview.err, "");
  EXPECT_EQ(preview.out, "qmparcel restore 2 would put QMRL.LST back as it was before change 2 (clear by " + user +
                             " at 2026-12-23T12:15:02+02:00): 5 entries, now 4 entries.\n"
                             "It takes back with it the 3 later changes to QMRL.LST:\n"
                             "  3  2026-12-23T12:15:03+02:00  " +
                             user +
                             "  add  added 1 entry: SYSOP, FILES/NEWS.TXT, delete NO\n"
                             "  5  2026-12-23T12:15:05+02:00  " +
                             user +
                             "  remove  removed 1 entry of BOB MARLEY for FILES/NEWS.TXT\n"
                             "  6  2026-12-23T12:15:06+02:00  " +
                             user +
                             "  add  added 1 entry: ALICE COOPER, FILES/NEWS.TXT, delete NO\n"
                             "The restore is itself recorded as a change, which a restore of its number takes back.\n"
                             "--yes does it: qmparcel restore 2 --yes\n");
  EXPECT_EQ(dir.Read("QMRL.LST"), list) << "a preview changes nothing";

  const Result done = Run({"restore", "2", "--yes"});
  EXPECT_EQ(done.out,
            "QMRL.LST is back as it was before change 2: 5 entries, taking back changes 3, 5 and 6 with "
            "it.\nChange 7 takes this back: qmparcel restore 7\n");
  // Bob is back and the second Alice entry is gone, since changes 5 and 6 went with it. Carol
  // stays, because change 1 came before the one restored.
  EXPECT_EQ(dir.Read("QMRL.LST"), kAlice + kBob + kSysop + kSysop + E("CAROL KING", "FILES/NEWS.TXT", "NO"));
  EXPECT_EQ(dir.Read("QMRLGRP.2"), "Ann\r\n") << "another file's change stays";
  // Change 7 is the newest to this list, so the preview has no later change to name.
  const Result again = Run({"restore", "7"});
  EXPECT_NE(again.out.find("No later change to QMRL.LST is taken back with it.\n"), std::string::npos) << again.out;
  ASSERT_EQ(Run({"restore", "7", "--yes"}).status, 0);
  EXPECT_EQ(dir.Read("QMRL.LST"), list);
}

// An entry flagged on the wrong file: remove takes out just that one, and
// restore brings it back, byte for byte.
TEST_F(History, ARemoveIsTakenBackByRestore) {
  const std::string rules = E("BOB MARLEY", "FILES/RULES.TXT", "NO");
  // The entry to remove stands in the middle, next to another entry of the same user. Matching by
  // user alone would take both, and a restore that merely appended the entry would fail the
  // comparison of the order.
  dir.Write("QMRL.LST", kAlice + rules + kBob);
  const Result removed = Run({"remove", "bob marley", "files/rules.txt"});
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(dir.Read("QMRL.LST"), kAlice + kBob);
  EXPECT_EQ(LastWhat(), "remove QMRL.LST removed 1 entry of BOB MARLEY for FILES/RULES.TXT; snapshot stored");
  const Result back = Run({"restore", "1", "--yes"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(dir.Read("QMRL.LST"), kAlice + rules + kBob);
}

// The changes by login name, file and time; a date is a day of the local
// calendar, and text shows the local time with its offset (csv and json
// keep the journal's UTC).
TEST_F(History, ListedByUserFileAndTimeInTheLocalZone) {
  char yesterday[32];
  // Change 3 is dated 24 hours back by the real clock, because "3 days" counts from now. The other
  // two lines have fixed times.
  const std::time_t then = std::time(nullptr) - 86'400;
  std::tm parts{};
  gmtime_r(&then, &parts);
  std::strftime(yesterday, sizeof yesterday, "%Y-%m-%dT%H:%M:%SZ", &parts);
  dir.Write(".qmparcel/history/journal",
            "2026-12-20T23:30:00Z\t1\talice\tscreen\tA\tQMRL.LST\tadded 1 entry: ANN, A.ZIP, delete NO\n"
            "2026-12-22T22:30:00Z\t2\tsysop\tcli\tgroup create\tQMRLGRP.2\tcreated with 1 name\n" +
                std::string(yesterday) + "\t3\tsysop\tcli\tadd\tQMRL.LST\tadded 1 entry: BEA, B.ZIP, delete NO\n");
  // Reduces a run to its status and the first word of each output line, which in the text format
  // is the change number: "0: 2 3 " is success with changes 2 and 3. A refused call prints nothing
  // on standard output and gives "2: ".
  const auto numbers = [this](std::vector<std::string> args, const char* zone = "XYZ-2") {
    const Result r = Run(std::move(args), {{"TZ", zone}});
    std::string shown;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) shown += line.substr(0, line.find(' ')) + " ";
    return std::to_string(r.status) + ": " + shown;
  };
  // Two hours east, the day begins at 22:00 UTC of the day before, so change 2 at 22:30 UTC
  // belongs to it. With UTC0 the same change falls on the previous day and drops out.
  EXPECT_EQ(numbers({"history", "--since", "2026-12-23"}), "0: 2 3 ");
  EXPECT_EQ(numbers({"history", "--since", "2026-12-23"}, "UTC0"), "0: 3 ") << "the day is the local one";
  // 01:30 in this zone is 23:30 UTC the day before, exactly the time of change 1, so the bound
  // includes a change made at that moment.
  EXPECT_EQ(numbers({"history", "--since", "2026-12-21T01:30"}), "0: 1 2 3 ");
  EXPECT_EQ(numbers({"history", "--since", "3 days"}), "0: 3 ");
  EXPECT_EQ(numbers({"history", "--user", "alice"}), "0: 1 ");
  EXPECT_EQ(numbers({"history", "--file", "qmrlgrp.2"}), "0: 2 ");
  // The limit applies after the filter and keeps the newest match: changes 1 and 3 are to this
  // list, and 3 is shown.
  EXPECT_EQ(numbers({"history", "--file", "QMRL.LST", "--limit", "1"}), "0: 3 ");
  EXPECT_EQ(numbers({"history", "--user", "nobody"}), "0: ");
  // An impossible day, an hour past 23, a plain word, an unknown unit, a count of zero and a bare
  // day with a Z are all wrong usage (status 2), not a search that finds nothing (status 0).
  for (const char* bad : {"2026-02-30", "2026-12-23T25:00", "yesterday", "3 weeks", "0 days", "2026-12-23Z"})
    EXPECT_EQ(numbers({"history", "--since", bad}), "2: ") << bad;
  const Result text = Run({"history", "--file", "QMRLGRP.2"}, {{"TZ", "XYZ-2"}});
  EXPECT_EQ(text.out, "2  2026-12-23T00:30:00+02:00  sysop  cli  group create  QMRLGRP.2  created with 1 name\n");
  const Result csv = Run({"history", "--file", "QMRLGRP.2", "--format", "csv"}, {{"TZ", "XYZ-2"}});
  EXPECT_EQ(csv.out,
            "number,time,user,face,command,file,change,snapshot\r\n"
            "2,2026-12-22T22:30:00Z,sysop,cli,group create,QMRLGRP.2,created with 1 name,none\r\n");
}

// Each round stores one snapshot, so the 101st goes past the limit of 100 and pushes out the
// first.
TEST_F(History, TheOldestSnapshotsArePrunedAndTheirLinesMarked) {
  for (int i = 0; i < 101; ++i) {
    dir.Write("QMRL.LST", kAlice);
    ASSERT_EQ(Run({"delete-all", "--yes"}).status, 0);
  }
  const std::vector<Fields> lines = Journal();
  ASSERT_EQ(lines.size(), 101u);
  // Pruning rewrites the end of the old line from "stored" to "pruned" and keeps the line, so
  // there are still 101 lines and restore can say why it refuses.
  EXPECT_EQ(What(lines[0]), "delete-all QMRL.LST deleted, 1 entry; snapshot pruned");
  EXPECT_EQ(What(lines[1]), "delete-all QMRL.LST deleted, 1 entry; snapshot stored");
  EXPECT_FALSE(dir.Exists(".qmparcel/history/000001.LST"));
  EXPECT_TRUE(dir.Exists(".qmparcel/history/000002.LST"));
  EXPECT_EQ(Run({"restore", "1"}).err,
            "qmparcel: restore refused: the snapshot of change 1 was pruned: the history keeps the last 100, at most "
            "64 MiB\n");
  // 100 snapshots of one 71-byte entry make 7,100 bytes, which is 6.9 KiB.
  EXPECT_NE(Run({"check"}).out.find("/.qmparcel/history, 100 snapshots of 6.9 KiB in all\n"), std::string::npos);
}

// Snapshots past 64 MiB together go, oldest first, however few they are;
// the lists are sparse files, so the test writes little.
TEST_F(History, SnapshotsPast64MiBArePruned) {
  for (int i = 0; i < 3; ++i) {
    dir.Write("QMRL.LST", kAlice);
    // truncate lengthens the one-entry file to 28,400,000 bytes with a hole. Two such snapshots
    // come to about 54 MiB and fit, three to about 81 MiB do not, so exactly the first has to go.
    ASSERT_EQ(truncate((dir / "QMRL.LST").c_str(), 71 * 400000), 0);  // 27 MiB
    ASSERT_EQ(Run({"delete-all", "--yes"}).status, 0);
  }
  EXPECT_FALSE(dir.Exists(".qmparcel/history/000001.LST"));
  EXPECT_TRUE(dir.Exists(".qmparcel/history/000002.LST"));
  EXPECT_TRUE(dir.Exists(".qmparcel/history/000003.LST"));
}

TEST_F(History, TheJournalIsCutBackToItsLast10000Lines) {
  std::string journal;
  for (int n = 1; n <= 11000; ++n)
    journal += "2026-12-23T10:00:00Z\t" + std::to_string(n) + "\tsysop\tcli\tdelete-all\tQMRL.LST\tdeleted, 0 entries" +
               (n <= 2 ? "; snapshot stored\n" : "\n");
  dir.Write(".qmparcel/history/journal", journal);
  dir.Write(".qmparcel/history/000001.LST", "");
  dir.Write(".qmparcel/history/000002.LST", "");
  ASSERT_EQ(Run({"add", "sysop", "files/news.txt"}).status, 0);
  const std::vector<Fields> lines = Journal();
  ASSERT_EQ(lines.size(), 10000u);
  EXPECT_EQ(lines.front()[1], "1002");
  EXPECT_EQ(lines.back()[1], "11001");
  EXPECT_FALSE(dir.Exists(".qmparcel/history/000001.LST")) << "a snapshot whose line is cut off goes with it";
}

// Not even the history directory is created, and check says that the history is off rather than
// reporting it as missing.
TEST_F(History, OffRecordsNothing) {
  dir.Write("QMRL.LST", kAlice);
  ASSERT_EQ(Run({"delete-all", "--yes"}, {{"QMPARCEL_HISTORY", "off"}}).status, 0);
  EXPECT_FALSE(dir.Exists(".qmparcel/history"));
  EXPECT_EQ(Run({"check"}, {{"QMPARCEL_HISTORY", "off"}}).out.substr(0, 13), "history: off ");
}

// Whatever stands in the history's place, the command does its work, says
// once why nothing was recorded, and writes nothing outside the board.
TEST_F(History, AHistoryThatCannotBeWrittenNeverStopsACommand) {
  TestDir outside;
  struct Case {
    const char* what;
    // The function returns void because gtest's ASSERT macros, used for the named pipe, need that.
    // Such a failure leaves only this function; the test itself goes on.
    std::function<void()> lay;
    std::string why;
  } cases[] = {
      {"a symbolic link", [&] { fs::create_symlink(outside.path(), dir / ".qmparcel/history"); },
       ".qmparcel/history in the board directory is a symbolic link, not a directory"},
      {"a named pipe", [&] { ASSERT_EQ(mkfifo((dir / ".qmparcel/history").c_str(), 0644), 0); },
       ".qmparcel/history in the board directory is a named pipe, not a directory"},
      {"a file", [&] { dir.Write(".qmparcel/history", "x"); },
       ".qmparcel/history in the board directory is a regular file, not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case laid. remove_all takes away a symbolic link itself and does
    // not follow it, so the outside directory is untouched by this.
    fs::remove_all(dir / ".qmparcel");
    fs::create_directory(dir / ".qmparcel");
    c.lay();
    dir.Write("QMRL.LST", kAlice);
    const Result r = Run({"delete-all", "--yes"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Flag list deleted.\n");
    // Compares the whole of standard error, so a reason told twice fails as well. The history is
    // only a record: status 0 and the usual output show that the deletion went through.
    EXPECT_EQ(r.err, "qmparcel: could not write the history in .qmparcel/history: " + c.why +
                         "; the change is made all the same, without its record.\n");
    EXPECT_FALSE(dir.Exists("QMRL.LST"));
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_NE(Run({"check"}).out.find("the history cannot be written (" + c.why + ")"), std::string::npos);
  }
  fs::remove_all(dir / ".qmparcel");
}

// What stands in the place of .qmparcel itself, which holds the board's
// lock file, is never followed: every change is refused (the lock cannot
// be had), nothing is written outside the board, and check says why.
TEST_F(History, WhatIsNoDirectoryInTheLocksPlaceRefusesEveryChange) {
  TestDir outside;
  struct Case {
    const char* what;
    std::function<void()> lay;
    std::string why;
  } cases[] = {
      {"a symbolic link", [&] { fs::create_symlink(outside.path(), dir / ".qmparcel"); },
       ".qmparcel is a symbolic link, not a directory"},
      {"a named pipe", [&] { ASSERT_EQ(mkfifo((dir / ".qmparcel").c_str(), 0644), 0); },
       ".qmparcel is not a directory"},
      {"a file", [&] { dir.Write(".qmparcel", "x"); }, ".qmparcel is not a directory"},
      {"a link as the lock file",
       [&] {
         fs::create_directory(dir / ".qmparcel");
         // The link's target does not exist. Opening the lock file for creation through the link
         // would make it there, and the check below that the outside directory is empty would
         // catch that.
         fs::create_symlink(outside / "lock", dir / ".qmparcel/lock");
       },
       ".qmparcel/lock is a symbolic link, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Unlike in the test above, .qmparcel is not created again here, since in the first three
    // cases the obstacle itself takes that name.
    fs::remove_all(dir / ".qmparcel");
    c.lay();
    dir.Write("QMRL.LST", kAlice);
    const Result r = Run({"delete-all", "--yes"});
    // A missing lock weighs more than a missing history: two copies writing without it could lose
    // entries, so the command fails, prints nothing on standard output and leaves the list as it
    // was.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "qmparcel: could not lock the board directory " + dir.path().string() + ": " + c.why +
                         "; two copies changing it unlocked lose entries, so nothing is changed. If only one copy "
                         "of qmparcel ever runs on this board, set QMPARCEL_LOCK=off to work without the lock\n");
    EXPECT_EQ(dir.Read("QMRL.LST"), kAlice);
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_NE(Run({"check"}).out.find("cannot be locked: " + c.why + "; every change is refused"), std::string::npos);
  }
  fs::remove_all(dir / ".qmparcel");
}

// A read-only history (a read-only mount on .qmparcel/history) and a full
// disk: the change is made, the failure told once.
TEST_F(History, AReadOnlyHistoryAndAFullDiskAreToldOnce) {
  // The directory has to exist first, as the mount needs a place to go. Only the history is then
  // read-only; the list and the lock beside it can still be written.
  fs::create_directories(dir / ".qmparcel/history");
  if (mount("tmpfs", (dir / ".qmparcel/history").c_str(), "tmpfs", MS_RDONLY, "size=64k,mode=0755") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  dir.Write("QMRL.LST", kAlice);
  Result r = Run({"add", "sysop", "files/news.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "qmparcel: could not write the history in .qmparcel/history: could not write the journal: "
            "Read-only file system; the change is made all the same, without its record.\n");
  EXPECT_EQ(dir.Read("QMRL.LST"), kAlice + kSysop);
  // MNT_DETACH takes the mount off the tree at once, even if something still holds it open.
  umount2((dir / ".qmparcel/history").c_str(), MNT_DETACH);

  files::Tmpfs full("size=64k");
  // An assertion rather than a skip: mounting a tmpfs has already worked once in this test, so a
  // refusal now is a failure.
  ASSERT_TRUE(full.Mounted());
  board::WriteBoard(full.path());
  board::WriteBytes(full.path() / "QMRL.LST", kAlice);
  struct statvfs vfs;
  ASSERT_EQ(statvfs(full.path().c_str(), &vfs), 0);
  // The board and the list are in place before this. The filler is the free block count times the
  // block size, so it uses up the space and the history cannot be stored, while deleting the list
  // needs none.
  board::WriteBytes(full.path() / "FILLER", std::string(vfs.f_bavail * vfs.f_bsize, 'x'));
  auto env = Env();
  // Run() would start the program in the fixture's own directory, so the call is made by hand with
  // QMPATH and the working directory both on the full mount.
  env["QMPATH"] = full.path().string();
  r = cli::Execute({"delete-all", "--yes"}, env, full.path().string());
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("No space left on device; the change is made all the same"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(full.path() / "QMRL.LST"));
}

TEST_F(History, AJournalEditedOrCutByHandIsToldAndNumberingGoesOn) {
  dir.Write("QMRL.LST", kAlice);
  ASSERT_EQ(Run({"add", "sysop", "files/news.txt"}).status, 0);
  ASSERT_EQ(Run({"add", "sysop", "files/news.txt"}).status, 0);
  std::string journal = dir.Read(".qmparcel/history/journal");
  dir.Write(".qmparcel/history/journal", "my own note\n" + journal + journal.substr(0, 30));  // cut mid-line
  ASSERT_EQ(Run({"clear", "sysop"}).status, 0);
  const std::vector<Fields> lines = Journal();
  // The note, changes 1 and 2, the cut line and the new one. A fifth line exists only if the cut
  // one was ended before the new one was added; otherwise the two would have run together.
  ASSERT_EQ(lines.size(), 5u);
  // Neither the note nor the cut line counts as a change, so numbering goes on from 2.
  EXPECT_EQ(lines[4][1], "3");
  EXPECT_EQ(What(lines[4]), "clear QMRL.LST removed 2 entries of SYSOP; snapshot stored");
  const Result listed = Run({"history", "--format", "csv"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err,
            "qmparcel: 2 lines (the first is line 1) of .qmparcel/history/journal left out: no change, "
            "but cut short or edited by hand\n");
  // The header and changes 1, 2 and 3; the two lines that are no change are reported on standard
  // error only.
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 4);
  EXPECT_EQ(Run({"restore", "3", "--yes"}).status, 0);
  EXPECT_EQ(dir.Read("QMRL.LST"), kAlice + kSysop + kSysop);
}

// The listing reads each field back from the journal's escapes and shows it
// as its format wants: glyphs, controls as \xNN, CSV quoting, JSON escapes;
// a line too long for one piece of the output is listed whole.
TEST_F(History, TheListingShowsEachFieldAsItsFormatWants) {
  // 900 characters in one field, for the line too long for one piece of the output.
  const std::string pruned(900, 'x');
  dir.Write(".qmparcel/history/journal",
            "2026-12-23T10:15:02Z\t1\tsysop\tcli\tadd\tQMRL.LST\tadded CAF\\x82, \"Q\", a\\x07b\n"
            "2026-12-23T10:15:03Z\t2\tb\\x09c\tscreen\tC\tQMRL.LST\tremoved 2 of BOB; snapshot stored\n"
            "2026-12-23T10:15:04Z\t3\tsysop\tcli\tclear\tQMRL.LST\t" +
                pruned + "; snapshot pruned\n");
  // Gives change 2 the snapshot its line speaks of, so it is listed as kept and not as missing.
  // Change 3 is marked pruned and needs no file.
  dir.Write(".qmparcel/history/000002.LST", "");
  auto utf8 = Env();
  // The byte 0x82 in change 1 is shown as an e with an acute accent, which the expected texts hold
  // as UTF-8, so the program must run in a UTF-8 locale.
  utf8["LC_ALL"] = "C.UTF-8";
  utf8["TZ"] = "UTC";  // text shows the local zone's times, csv and json the journal's
  const struct {
    const char* format;
    std::string out;
  } cases[] = {
      {"text",
       "1  2026-12-23T10:15:02+00:00  sysop  cli  add  QMRL.LST  added CAF\u00e9, \"Q\", a\\x07b\n"
       "2  2026-12-23T10:15:03+00:00  b\\x09c  screen  C  QMRL.LST  removed 2 of BOB  (snapshot kept)\n"
       "3  2026-12-23T10:15:04+00:00  sysop  cli  clear  QMRL.LST  " +
           pruned + "  (snapshot pruned)\n"},
      {"csv",
       "number,time,user,face,command,file,change,snapshot\r\n"
       "1,2026-12-23T10:15:02Z,sysop,cli,add,QMRL.LST,\"added CAF\u00e9, \"\"Q\"\", a\\x07b\",none\r\n"
       "2,2026-12-23T10:15:03Z,b\\x09c,screen,C,QMRL.LST,removed 2 of BOB,kept\r\n"
       "3,2026-12-23T10:15:04Z,sysop,cli,clear,QMRL.LST," +
           pruned + ",pruned\r\n"},
      {"json",
       "[\n{\"number\":1,\"time\":\"2026-12-23T10:15:02Z\",\"user\":\"sysop\",\"face\":\"cli\",\"command\":\"add\","
       "\"file\":\"QMRL.LST\",\"change\":\"added CAF\u00e9, \\\"Q\\\", a\\u0007b\",\"snapshot\":\"none\"},\n"
       "{\"number\":2,\"time\":\"2026-12-23T10:15:03Z\",\"user\":\"b\\u0009c\",\"face\":\"screen\",\"command\":\"C\","
       "\"file\":\"QMRL.LST\",\"change\":\"removed 2 of BOB\",\"snapshot\":\"kept\"},\n"
       "{\"number\":3,\"time\":\"2026-12-23T10:15:04Z\",\"user\":\"sysop\",\"face\":\"cli\",\"command\":\"clear\","
       "\"file\":\"QMRL.LST\",\"change\":\"" +
           pruned + "\",\"snapshot\":\"pruned\"}\n]\n"},
  };
  for (const auto& c : cases) {
    const Result listed = cli::Execute({"history", "--format", c.format}, utf8, dir.path().string());
    EXPECT_EQ(listed.status, 0) << c.format;
    EXPECT_EQ(listed.out, c.out) << c.format;
  }
}

// ---- The screen ----

class ScreenHistory : public BoardSession {
 protected:
  void SetUp() override {
    BoardSession::SetUp();
    // The file that A flags has to exist, or A would ask whether to proceed anyway, a step that
    // AddScript leaves out by default.
    dir.Write("HERE.ZIP", "x");
  }
  // A, C, D, N and P on the screen, each to its end; every byte the terminal got.
  std::string RunCommands(std::map<std::string, std::string> extra) {
    // Both runs must start from the same files, or their screens would differ for that reason
    // alone. The history is left in place.
    for (const char* name : {"QMRL.LST", "QMRL.BAK", "QMRLGRP.1"}) fs::remove(dir / name);
    PtyOptions options = Options();
    options.env.insert(extra.begin(), extra.end());
    // Messages on standard error would otherwise reach the terminal and be counted among the bytes
    // compared.
    options.stderr_file = (dir / "stderr").string();
    PtyProgram p(options);
    // gtest's ASSERT macros cannot be used in a function that returns a value, so failures here
    // are recorded and the run goes on.
    EXPECT_TRUE(AtMenu(p));
    // The order matters: A makes the entry that the second C removes, the first C names a user
    // without one, D then deletes a list of 0 entries, and P purges the group that N has just
    // made.
    for (const files::Script& s : {files::AddScript("alice cooper", "here.zip", "y"), files::ClearScript("bob"),
                                   files::ClearScript("alice cooper"), files::DeleteAllScript(),
                                   files::CreateGroupScript('1', {"Ann", "Bea"}), files::PurgeGroupScript('1')}) {
      EXPECT_TRUE(files::RunSteps(p, s, 0, s.steps.size()));
      EXPECT_TRUE(files::Finished(p, s));
    }
    p.Send("q");
    EXPECT_EQ(p.WaitExit(), 0);
    return p.Received();
  }
  Result Cli(std::vector<std::string> args) const {
    return cli::Execute(std::move(args), Options().env, dir.path().string());
  }
};

// The run without history comes first, while its directory can still be shown not to exist. Its
// bytes are then the measure for the run with history and for the one that cannot write it.
TEST_F(ScreenHistory, TheScreensAreNotAByteDifferentAndEveryStepIsRecorded) {
  const std::string off = RunCommands({{"QMPARCEL_HISTORY", "off"}});
  EXPECT_FALSE(dir.Exists(".qmparcel/history"));
  const std::string on = RunCommands({});
  // Comparing inside EXPECT_TRUE keeps a failure to one sentence; EXPECT_EQ would print both
  // streams of terminal bytes in full.
  EXPECT_TRUE(on == off) << "the screens differ with the history on";
  EXPECT_EQ(board::ReadBytes(dir / "stderr"), "");
  std::vector<std::string> whats;
  // Field 3 tells the screen from the command line. N is recorded as it goes, one line for the new
  // file and one for each name, where "group create" writes a single line.
  for (const Fields& line : JournalOf(dir.path())) whats.push_back(line[3] + " " + What(line));
  EXPECT_EQ(whats, (std::vector<std::string>{
                       "screen A QMRL.LST added 1 entry: ALICE COOPER, HERE.ZIP, delete YES",
                       "screen C QMRL.LST removed 0 entries of BOB; snapshot stored",
                       "screen C QMRL.LST removed 1 entry of ALICE COOPER; snapshot stored",
                       "screen D QMRL.LST deleted, 0 entries; snapshot stored",
                       "screen N QMRLGRP.1 created",
                       "screen N QMRLGRP.1 wrote the name Ann",
                       "screen N QMRLGRP.1 wrote the name Bea",
                       "screen P QMRLGRP.1 deleted, 2 names; snapshot stored",
                   }));
  // The history unwritable: the same screens, one line after the end.
  fs::remove_all(dir / ".qmparcel/history");
  // A regular file now stands where the directory should be, so none of the eight records can be
  // written, and yet the reason appears once.
  dir.Write(".qmparcel/history", "");
  EXPECT_TRUE(RunCommands({}) == off) << "the screens differ with the history unwritable";
  EXPECT_EQ(board::ReadBytes(dir / "stderr"),
            "qmparcel: could not write the history in .qmparcel/history: .qmparcel/history in the board directory is "
            "a regular file, not a directory; the change is made all the same, without its record.\n");
}

// C with a typo rotates the list anyway, and a second one overwrites the
// backup of the real clear: the history still has the list as it was.
TEST_F(ScreenHistory, AClearWithATypoTwiceThenTheFirstRealClearTakenBack) {
  const std::string list = E("ALICE COOPER", "HERE.ZIP", "YES") + E("BOB MARLEY", "HERE.ZIP", "NO");
  dir.Write("QMRL.LST", list);
  {
    PtyProgram p(Options());
    ASSERT_TRUE(AtMenu(p));
    // These are changes 1 to 3. The first leaves both entries in the backup; the second rotates
    // again, so the backup then holds Alice alone, and the third changes nothing more in it.
    for (const char* name : {"bob marley", "alice coper", "alice coper"}) {
      const files::Script s = files::ClearScript(name);
      ASSERT_TRUE(files::RunSteps(p, s, 0, s.steps.size()));
      ASSERT_TRUE(files::Finished(p, s));
    }
    p.Send("q");
    EXPECT_EQ(p.WaitExit(), 0);
  }
  EXPECT_EQ(board::ReadBytes(dir / "QMRL.BAK"), E("ALICE COOPER", "HERE.ZIP", "YES"))
      << "the real clear's backup is gone";
  // Works from the history's snapshot of change 1, not from the backup, which no longer has Bob's
  // entry.
  const Result r = Cli({"restore", "1", "--yes"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(board::ReadBytes(dir / "QMRL.LST"), list);
}

TEST_F(ScreenHistory, DeleteAllAndPurgeOnTheScreenComeBack) {
  const std::string list = E("ALICE COOPER", "HERE.ZIP", "YES");
  dir.Write("QMRL.LST", list);
  dir.Write("QMRLGRP.4", "Ann\r\n");
  {
    PtyProgram p(Options());
    ASSERT_TRUE(AtMenu(p));
    for (const files::Script& s : {files::DeleteAllScript(), files::PurgeGroupScript('4')}) {
      ASSERT_TRUE(files::RunSteps(p, s, 0, s.steps.size()));
      ASSERT_TRUE(files::Finished(p, s));
    }
    p.Send("q");
    EXPECT_EQ(p.WaitExit(), 0);
  }
  // D was change 1 and P change 2, on different files, so neither restore undoes the other. The
  // first restore becomes change 3, which leaves number 2 meaning the purge.
  EXPECT_EQ(Cli({"restore", "1", "--yes"}).status, 0);
  EXPECT_EQ(Cli({"restore", "2", "--yes"}).status, 0);
  EXPECT_EQ(board::ReadBytes(dir / "QMRL.LST"), list);
  EXPECT_EQ(board::ReadBytes(dir / "QMRLGRP.4"), "Ann\r\n");
}

}  // namespace
