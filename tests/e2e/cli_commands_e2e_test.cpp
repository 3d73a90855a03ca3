// The command line's commands on a board on disk, one table per command:
// arguments, files before, standard output, standard error, status, and the
// files after, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "cli_board.h"

namespace {

using cli::Case;
using std::nullopt;

// The two entries differ in their delete answer as well as their names, so a table that uses both
// shows YES and NO side by side. Each is 71 bytes: three length bytes plus slots of 30, 35 and 3.
const std::string kAlice = E("ALICE COOPER", "FILES/NEWS.TXT", "YES");
const std::string kBob = E("BOB MARLEY", "FILES/NEWS.TXT", "NO");

// Each test starts on a fresh board, but the cases of one table share it. Check removes the files
// a case named, yet the history under .qmparcel stays, so the change numbers in the expected
// output go on counting from case to case. Inserting, dropping or reordering a case that changes
// something shifts the numbers after it. A case must not name FILES/NEWS.TXT, QMNODE.DAT or
// QMUSERS.PTR either: Check would remove them and the later cases would run without them.
class CliCommands : public cli::Board {};

// An empty last field means that the files before must be found unchanged, and a file given as
// nullopt must still be absent, which is how a case proves that listing creates nothing. The last
// case is the exception: its list is missing beside QMRL.BAK and QMRL.NEW, so the command first
// puts QMRL.NEW in place as QMRL.LST and then shows Bob's entry as number 1.
TEST_F(CliCommands, List) {
  // The name column is 31 wide and the delete column 10: ALICE COOPER has 12 characters and takes
  // 19 spaces, BOB MARLEY has 10 and takes 21, and YES is followed by 7 spaces where NO has 8.
  const std::string row1 = "1) ALICE COOPER" + std::string(19, ' ') + "YES       FILES/NEWS.TXT\n";
  const std::string row2 = "2) BOB MARLEY" + std::string(21, ' ') + "NO        FILES/NEWS.TXT\n";
  // clang-format off
  const Case cases[] = {
      {"no list: nothing shown, nothing created", {"list"}, {{"QMRL.LST", nullopt}}, "", "", 0, {}},
      {"text rows as the screen shows them", {"list"}, {{"QMRL.LST", kAlice + kBob}}, row1 + row2, "", 0, {}},
      {"a partial entry at the end is not shown", {"list"}, {{"QMRL.LST", kAlice + "xyz"}}, row1, "", 0, {}},
      {"--user folds the name and keeps the list's numbers", {"list", "--user", "bob marley"},
       {{"QMRL.LST", kAlice + kBob}}, row2, "", 0, {}},
      {"--user matches whole names only", {"list", "--user=BOB"}, {{"QMRL.LST", kAlice + kBob}}, "", "", 0, {}},
      {"csv with its header row", {"list", "--format", "csv"}, {{"QMRL.LST", kAlice}},
       "number,user,file,delete\r\n1,ALICE COOPER,FILES/NEWS.TXT,YES\r\n", "", 0, {}},
      {"json, one array", {"list", "--format=json"}, {{"QMRL.LST", kAlice + kBob}},
       "[\n{\"number\":1,\"user\":\"ALICE COOPER\",\"file\":\"FILES/NEWS.TXT\",\"delete\":\"YES\"},\n"
       "{\"number\":2,\"user\":\"BOB MARLEY\",\"file\":\"FILES/NEWS.TXT\",\"delete\":\"NO\"}\n]\n",
       "", 0, {}},
      {"json of no entries", {"list", "--format", "json"}, {{"QMRL.LST", ""}}, "[]\n", "", 0, {}},
      {"the delete text as another program stored it", {"list", "--format", "csv"},
       {{"QMRL.LST", E("SYSOP", "A.ZIP", "Y")}}, "number,user,file,delete\r\n1,SYSOP,A.ZIP,Y\r\n", "", 0, {}},
      {"a clear stopped between its renames is finished first", {"list"},
       {{"QMRL.LST", nullopt}, {"QMRL.BAK", kAlice + kBob}, {"QMRL.NEW", kBob}},
       "1) BOB MARLEY" + std::string(21, ' ') + "NO        FILES/NEWS.TXT\n", "", 0,
       {{"QMRL.LST", kBob}, {"QMRL.NEW", nullopt}}},
  };
  // clang-format on
  for (const Case& c : cases) Check(c);
}

// Refusals leave the list as it was and give status 1. An empty user name is refused for a single
// entry, while a blank line in a group file does become an entry with an empty name. --force gets
// past a file that can't be found, but not past a name too long for its slot. In the last case the
// suggested name is the first eight letters of the long one, NEWSLETT, with its extension kept.
TEST_F(CliCommands, Add) {
  // FILES/ is 6 characters and the X's are 34, so the name is 5 over the 35 that its slot in an
  // entry holds.
  const std::string long_file = "FILES/" + std::string(34, 'X');  // 40 characters
  // The list may hold 32,767 entries. With 32,001 there, 766 are free, so a group of 1,000 names
  // cannot fit. The group is refused whole: the expected list is the one laid before, without the
  // 766 entries that would have fitted.
  std::string full_but_766, thousand;
  for (int i = 0; i < 32001; ++i) full_but_766 += kBob;
  // None of these names needs to be on the board: the expected refusal is about room, not about
  // the users.
  for (int i = 0; i < 1000; ++i) thousand += "User " + std::to_string(i) + "\r\n";
  // clang-format off
  const Case cases[] = {
      {"one entry, the names folded", {"add", "alice cooper", "files/news.txt", "--delete"},
       {{"QMRL.LST", nullopt}}, "1 entry written for ALICE COOPER.\n", "", 0, {{"QMRL.LST", kAlice}}},
      {"appended after the entries there", {"add", "--", "bob marley", "files/news.txt"}, {{"QMRL.LST", kAlice}},
       "1 entry written for BOB MARLEY.\n", "", 0, {{"QMRL.LST", kAlice + kBob}}},
      {"a user not on the board is refused", {"add", "nobody", "files/news.txt"}, {{"QMRL.LST", nullopt}}, "",
       "qmparcel: add refused: NOBODY is not in the board's user index\n", 1, {}},
      {"a missing file is refused", {"add", "sysop", "gone.zip"}, {{"QMRL.LST", kAlice}}, "",
       "qmparcel: add refused: GONE.ZIP can't be found; --force flags it all the same\n", 1, {}},
      {"a file longer than the list holds is refused, never cut, --force or not", {"add", "sysop", long_file, "--force"},
       {{"QMRL.LST", nullopt}}, "",
       "qmparcel: add refused: the file name is longer than 35 characters, the most the flag list holds; name it as the board's sending software "
       "opens it, by its DOS name (for instance C:\\QM\\FILES\\NEWS.TXT)\n", 1, {}},
      {"an empty user name is refused", {"add", "", "files/news.txt"}, {{"QMRL.LST", nullopt}}, "",
       "qmparcel: add refused: the user name is empty\n", 1, {}},
      {"a group: one entry per line, a blank one included", {"add", "--group", "1", "files/news.txt"},
       {{"QMRL.LST", nullopt}, {"QMRLGRP.1", "Alice Cooper\r\nbob marley\r\n\r\n"}},
       "3 entries written for group 1.\n", "", 0,
       {{"QMRL.LST", E("ALICE COOPER", "FILES/NEWS.TXT", "NO") + kBob + E("", "FILES/NEWS.TXT", "NO")}}},
      {"a group file that is not there", {"add", "--group=2", "files/news.txt"}, {{"QMRL.LST", nullopt}}, "",
       "qmparcel: add refused: QMRLGRP.2 not found\n", 1, {}},
      {"a group and a missing file", {"add", "--group", "1", "gone.zip", "--delete"},
       {{"QMRL.LST", nullopt}, {"QMRLGRP.1", "SYSOP\r\n"}}, "",
       "qmparcel: add refused: GONE.ZIP can't be found; --force flags it all the same\n", 1, {}},
      {"a group that does not fit says what it needs and what is free", {"add", "--group", "5", "files/news.txt"},
       {{"QMRL.LST", full_but_766}, {"QMRLGRP.5", thousand}}, "",
       "qmparcel: add refused: group 5 needs 1,000 entries; 766 are free of 32,767; nothing was written\n", 1, {}},
      {"a short name that only an emulator knows: the 8.3 name to give the long one", {"add", "sysop", "files\\newsle~1.txt"},
       {{"QMRL.LST", nullopt}, {"FILES/newsletter-2027-january.txt", "news"}}, "",
       "qmparcel: add refused: FILES\\NEWSLE~1.TXT can't be found: DOS programs see a long Linux name only through a "
       "short name such as this one, which only the emulator knows; give the file an 8.3 name on the Linux side and "
       "flag that name (mv FILES/newsletter-2027-january.txt FILES/NEWSLETT.TXT); --force flags it all the same\n", 1, {}},
  };
  // clang-format on
  for (const Case& c : cases) Check(c);
}

// A clear that removes something replaces QMRL.BAK with the whole list from before it, so the
// "old" backup is gone after the first case. One that removes nothing must leave that backup alone
// and no QMRL.NEW behind. The two middle cases make no change in the history, which is why the
// last one is change 2 and not 4. Its empty name is a real argument: it matches the entries that
// blank group lines make.
TEST_F(CliCommands, Clear) {
  // clang-format off
  const Case cases[] = {
      {"every entry of the user goes, the old list is the backup", {"clear", "alice cooper"},
       {{"QMRL.LST", kAlice + kBob + kAlice}, {"QMRL.BAK", "old"}},
       "2 entries removed for ALICE COOPER; the list before is QMRL.BAK.\n"
       "Change 1 takes this back: qmparcel restore 1\n", "", 0,
       {{"QMRL.LST", kBob}, {"QMRL.BAK", kAlice + kBob + kAlice}}},
      {"no entry of the user: nothing changes, the backup stays", {"clear", "Carol King"},
       {{"QMRL.LST", kAlice + kBob}, {"QMRL.BAK", "old"}, {"QMRL.NEW", nullopt}},
       "No entries for CAROL KING: nothing changed.\n", "", 0, {}},
      {"no list: nothing is created", {"clear", "sysop"}, {{"QMRL.LST", nullopt}, {"QMRL.NEW", nullopt}},
       "No entries for SYSOP: nothing changed.\n", "", 0, {}},
      {"an empty name clears the entries of blank group lines", {"clear", ""},
       {{"QMRL.LST", E("", "A.ZIP", "NO") + kBob}},
       "1 entry removed for the empty name; the list before is QMRL.BAK.\nChange 2 takes this back: qmparcel restore 2\n", "", 0,
       {{"QMRL.LST", kBob}, {"QMRL.BAK", E("", "A.ZIP", "NO") + kBob}}},
  };
  // clang-format on
  for (const Case& c : cases) Check(c);
}

// remove takes out one user's entries for one file and nothing else, the
// same way as a clear; with nothing to take out it refuses and changes nothing.
TEST_F(CliCommands, Remove) {
  // Same user, other file: this entry must survive a remove for FILES/NEWS.TXT.
  const std::string bob_rules = E("BOB MARLEY", "FILES/RULES.TXT", "NO");
  // Same user and file as kBob but the other delete answer. A remove takes both, so the second
  // case counts 2 entries: the first and the last of its four.
  const std::string bob_yes = E("BOB MARLEY", "FILES/NEWS.TXT", "YES");
  // clang-format off
  const Case cases[] = {
      {"one entry", {"remove", "bob marley", "files/news.txt"}, {{"QMRL.LST", kAlice + kBob + bob_rules}, {"QMRL.BAK", "old"}},
       "1 entry removed for BOB MARLEY, FILES/NEWS.TXT; the list before is QMRL.BAK.\n"
       "Change 1 takes this back: qmparcel restore 1\n", "", 0,
       {{"QMRL.LST", kAlice + bob_rules}, {"QMRL.BAK", kAlice + kBob + bob_rules}}},
      {"several, whatever their delete answer; the user's other files stay", {"remove", "--", "Bob Marley", "FILES/NEWS.TXT"},
       {{"QMRL.LST", kBob + kAlice + bob_rules + bob_yes}},
       "2 entries removed for BOB MARLEY, FILES/NEWS.TXT; the list before is QMRL.BAK.\n"
       "Change 2 takes this back: qmparcel restore 2\n", "", 0,
       {{"QMRL.LST", kAlice + bob_rules}, {"QMRL.BAK", kBob + kAlice + bob_rules + bob_yes}}},
      {"no entry of that user for that file: refused, nothing changed", {"remove", "alice cooper", "files/rules.txt"},
       {{"QMRL.LST", kAlice + bob_rules}, {"QMRL.BAK", "old"}, {"QMRL.NEW", nullopt}}, "",
       "qmparcel: remove refused: the list has no entry of ALICE COOPER for FILES/RULES.TXT; nothing was changed\n", 1, {}},
      {"no list: refused, none made", {"remove", "sysop", "files/news.txt"}, {{"QMRL.LST", nullopt}}, "",
       "qmparcel: remove refused: the list has no entry of SYSOP for FILES/NEWS.TXT; nothing was changed\n", 1, {}},
  };
  // clang-format on
  for (const Case& c : cases) Check(c);
}

// The refusal without --yes comes before anything is touched and makes no change in the history,
// so the confirmed delete is change 1. A list that is not there is no error: the command says so
// and ends with status 0.
TEST_F(CliCommands, DeleteAll) {
  // clang-format off
  const Case cases[] = {
      {"refused without --yes", {"delete-all"}, {{"QMRL.LST", kAlice}}, "",
       "qmparcel: delete-all refused: it deletes the whole flag list (the history keeps it, and 'qmparcel restore' "
       "puts it back); --yes confirms it\n", 1, {}},
      {"deleted with --yes, and how to take it back", {"delete-all", "--yes"}, {{"QMRL.LST", kAlice}},
       "Flag list deleted.\nChange 1 takes this back: qmparcel restore 1\n", "", 0,
       {{"QMRL.LST", nullopt}}},
      {"no list: nothing to delete", {"delete-all", "--yes"}, {{"QMRL.LST", nullopt}},
       "No flag list: nothing to delete.\n", "", 0, {}},
  };
  // clang-format on
  for (const Case& c : cases) Check(c);
}

// The file exists, so "can't be found" would send the sysop looking for the wrong thing. The
// refusal must name the read-only file as the cause, in the same words for one user and for a
// group.
TEST_F(CliCommands, AFileToSendThatIsThereButDoesNotOpenIsRefusedWithItsCauseInOneLine) {
  dir.MakeReadOnly("FILES/NEWS.TXT");  // the sending software could not delete it
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"add", "sysop", "files/news.txt"}, {"add", "--group", "1", "files/news.txt"}}) {
    // Needed by the second round, which flags the file for group 1. The first round names its user
    // directly and does not use it.
    dir.Write("QMRLGRP.1", "SYSOP\r\n");
    cli::Result r = RunHere(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "qmparcel: add refused: could not open FILES/NEWS.TXT: access denied (error 5): the file is "
              "read-only; --force flags it all the same\n");
  }
  // This has to be looked at before the forced add below, which gets past the same refusal and
  // writes an entry.
  EXPECT_FALSE(dir.Exists("QMRL.LST"));
  EXPECT_EQ(RunHere({"add", "sysop", "files/news.txt", "--force"}).status, 0);
}

// A list that cannot be deleted must not be taken for one that is not there, which would end with
// status 0 and "nothing to delete". The list has to be intact afterwards.
TEST_F(CliCommands, DeleteAllOfAReadOnlyListIsAFileErrorNotNothingToDelete) {
  dir.Write("QMRL.LST", kAlice);
  dir.MakeReadOnly("QMRL.LST");
  cli::Result r = RunHere({"delete-all", "--yes"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "");
  // The first line is exactly 32 characters with its line end, so it is compared whole. Of the
  // text after it, only the file's name is required.
  EXPECT_EQ(r.err.substr(0, 32), "Runtime error 005 at 0001:0042.\n");
  EXPECT_NE(r.err.find("QMRL.LST"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("QMRL.LST"), kAlice);
}

TEST_F(CliCommands, Groups) {
  // CR LF, a bare LF and no line end at all: each of the three must end a name.
  const std::string group = "Alice Cooper\r\nbob marley\nlast";
  // clang-format off
  const Case cases[] = {
      {"list: the names one a line", {"group", "list", "1"}, {{"QMRLGRP.1", group}},
       "Alice Cooper\nbob marley\nlast\n", "", 0, {}},
      {"list as csv", {"group", "list", "1", "--format", "csv"}, {{"QMRLGRP.1", "a,b\r\n\"q\"\r\n"}},
       "number,name\r\n1,\"a,b\"\r\n2,\"\"\"q\"\"\"\r\n", "", 0, {}},
      {"list as json", {"group", "list", "2", "--format", "json"}, {{"QMRLGRP.2", "SYSOP\r\n"}},
       "[\n{\"number\":1,\"name\":\"SYSOP\"}\n]\n", "", 0, {}},
      {"list of a missing group", {"group", "list", "4"}, {}, "", "qmparcel: group list refused: QMRLGRP.4 not found\n",
       1, {}},
      {"create from the arguments, as typed", {"group", "create", "3", "Alice Cooper", "bob marley"},
       {{"QMRLGRP.3", nullopt}}, "QMRLGRP.3 created with 2 names.\n", "", 0,
       {{"QMRLGRP.3", "Alice Cooper\r\nbob marley\r\n"}}},
      {"create from standard input: blank lines skipped, CR LF taken", {"group", "create", "3"},
       {{"QMRLGRP.3", nullopt}},
       "QMRLGRP.3 created with 3 names.\n3 of them are not on the board: 'qmparcel group check 3' lists them.\n", "", 0,
       {{"QMRLGRP.3", "one\r\n" + std::string(30, 'L') + "\r\nlast\r\n"}}, "one\r\n\n" + std::string(30, 'L') + "\nlast"},
      {"a name longer than a user's is refused, never cut, and no group made", {"group", "create", "3"},
       {{"QMRLGRP.3", nullopt}}, "", "qmparcel: group create refused: name 2 is longer than 30 characters, the most the flag list holds\n",
       1, {{"QMRLGRP.3", nullopt}}, "one\n\n" + std::string(31, 'L') + "\nlast"},
      {"an endless standard input is refused, not read into memory", {"group", "create", "3"},
       {{"QMRLGRP.3", nullopt}}, "", "qmparcel: group create refused: line 1 of standard input is longer than 1024 bytes\n",
       1, {{"QMRLGRP.3", nullopt}}, std::string(1 << 20, 'z')},
      {"create with no names leaves an empty group", {"group", "create", "5"}, {{"QMRLGRP.5", nullopt}},
       "QMRLGRP.5 created with 0 names.\n", "", 0, {{"QMRLGRP.5", ""}}},
      {"create over an existing group is refused", {"group", "create", "2", "SYSOP"}, {{"QMRLGRP.2", "old\r\n"}}, "",
       "qmparcel: group create refused: QMRLGRP.2 already exists; purge it first\n", 1, {}},
      {"a name with a control character is refused", {"group", "create", "3", "ok", "tab\there"},
       {{"QMRLGRP.3", nullopt}}, "", "qmparcel: group create refused: name 2 holds a control character\n", 1, {}},
      {"purge", {"group", "purge", "1"}, {{"QMRLGRP.1", group}},
       "QMRLGRP.1 purged.\nChange 4 takes this back: qmparcel restore 4\n", "", 0,
       {{"QMRLGRP.1", nullopt}}},
      {"purge of a missing group", {"group", "purge", "4"}, {{"QMRLGRP.4", nullopt}},
       "", "qmparcel: group purge refused: QMRLGRP.4 not found\n", 1, {}},
      {"check: every name, found or not, as G would flag it", {"group", "check", "1"},
       {{"QMRLGRP.1", "alice cooper\r\nNobody\r\n\r\n"}},
       "found    alice cooper\nmissing  Nobody\nmissing  (blank line)\n3 names: 1 found, 2 missing.\n", "", 1, {}},
      {"check: all on the board", {"group", "check", "2"}, {{"QMRLGRP.2", "SYSOP\r\nCarol King\r\n"}},
       "found    SYSOP\nfound    Carol King\n2 names: 2 found, 0 missing.\n", "", 0, {}},
  };
  // clang-format on
  for (const Case& c : cases) Check(c);
}

// Each finding is a line on standard output and gives status 1; a good board prints nothing and
// gives 0. The empty last fields hold check to reading: the scratch copy, the partial entry and
// the stopped clear must all still be there afterwards. In the group file the lines take 6, 11, 10
// and 2 bytes, which puts the Ctrl-Z at offset 29. In the last case FILES/GONE.TXT is flagged in
// entries 2 and 4 and C:\OLD.ZIP in entry 3: 2 files, 3 of 4 entries.
TEST_F(CliCommands, Check) {
  // clang-format off
  const Case cases[] = {
      {"a good board: nothing found", {"check"}, {{"QMRL.LST", kAlice}, {"QMRLGRP.1", "SYSOP\r\n"}}, "",
       "", 0, {}},
      {"a partial entry and a stray scratch copy", {"check"}, {{"QMRL.LST", kAlice + "xy"}, {"QMRL.NEW", kAlice}},
       "QMRL.NEW beside QMRL.LST: the scratch copy of a clear that stopped; the next command removes it\n"
       "QMRL.LST ends with a partial entry of 2 bytes: it is ignored, and the next entry added is written over it\n",
       "", 1, {}},
      {"an interrupted clear is reported, not settled", {"check"},
       {{"QMRL.LST", nullopt}, {"QMRL.BAK", kAlice}, {"QMRL.NEW", kAlice}},
       "QMRL.LST is missing beside QMRL.BAK and QMRL.NEW: a clear stopped between its renames; the next command "
       "puts QMRL.NEW in place as QMRL.LST\n",
       "", 1, {}},
      {"group files: line ends, a Ctrl-Z hiding bytes, names not on the board", {"check"},
       {{"QMRLGRP.2", "SYSOP\nBOB MARLEY\rStranger\r\n\r\n\x1Amore"}},
       "QMRLGRP.2: a Ctrl-Z at offset 29 ends the file; the 4 bytes after it are never read\n"
       "QMRLGRP.2: 1 line ends with a bare LF, not CR LF (the first is line 1)\n"
       "QMRLGRP.2: 1 line ends with a bare CR, not CR LF (the first is line 2)\n"
       "QMRLGRP.2 line 3: Stranger is not on the board\n"
       "QMRLGRP.2 line 4 is blank: G flags it for an empty name\n",
       "", 1, {}},
      {"files to send that cannot be found: one line a file, then how many", {"check"},
       {{"QMRL.LST", kAlice + E("BOB MARLEY", "FILES/GONE.TXT", "NO") + E("SYSOP", "C:\\OLD.ZIP", "NO") +
                         E("SYSOP", "FILES/GONE.TXT", "YES")}},
       "QMRL.LST: FILES/GONE.TXT, flagged in 2 entries (the first is entry 2), cannot be found\n"
       "QMRL.LST: C:\\OLD.ZIP, flagged in entry 3, cannot be found: it names drive C:, but QMPARCEL_DRIVE_C is not set\n"
       "QMRL.LST: 2 files to send cannot be found, in 3 of its 4 entries\n",
       "", 1, {}},
  };
  // clang-format on
  for (const Case& c : cases) Check(c);
}

// Everything here can still be read, or at least seen, so check has to tell what would fail later:
// an add, a clear, or the use of a group. The findings come in a fixed order, index first, and are
// compared as one text.
TEST_F(CliCommands, CheckFindsReadOnlyFilesAndLinksThatMakeCommandsFail) {
  dir.Write("QMRL.LST", kAlice);
  dir.Write("QMRL.BAK", kAlice);
  dir.MakeReadOnly("QMRL.LST");
  dir.MakeReadOnly("QMRL.BAK");
  dir.MakeReadOnly("QMUSERS.PTR");
  dir.Write("names.txt", "SYSOP\r\n");
  // The link leads to a well-formed group file with a user who is on the board, so the link itself
  // is the one thing wrong.
  std::filesystem::create_symlink(dir / "names.txt", dir / "QMRLGRP.3");
  cli::Result r = RunHere({"check"});
  EXPECT_EQ(r.status, 1);
  // The index is named by its full path, while the files of the working directory appear by their
  // bare names.
  const std::string index = (dir / "QMUSERS.PTR").string();
  // The owner and group are part of the compared text, so it matches when the files belong to
  // root, as when the tests run as root.
  const std::string read_only = " is read-only (it has no write bit; owner root, group root, mode 0444): ";
  EXPECT_EQ(r.out, index + read_only +
                       "adding a flag for one user fails (it is opened for reading and writing, as "
                       "on DOS); give it one (chmod u+w)\n"
                       "QMRL.LST" +
                       read_only +
                       "adding and clearing fail; give it one (chmod u+w)\n"
                       "QMRL.BAK" +
                       read_only +
                       "a clear fails, as it cannot replace the backup; give it one (chmod u+w)\n"
                       "QMRLGRP.3 does not open (DOS error 5): it must be a plain file\n");
}

// The group is a symbolic link, which the program does not open. Each command must report that as
// a file error with status 4. "QMRLGRP.3 not found" or, for create, "already exists" would be a
// refusal with status 1 and would hide the cause.
TEST_F(CliCommands, AGroupFileThatIsThereButDoesNotOpenIsAFileErrorNotAMissingGroup) {
  dir.Write("names.txt", "SYSOP\r\n");
  std::filesystem::create_symlink(dir / "names.txt", dir / "QMRLGRP.3");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"add", "--group", "3", "files/news.txt"},
                                               {"group", "list", "3"},
                                               {"group", "check", "3"},
                                               {"group", "create", "3", "SYSOP"}}) {
    // Both words are needed to tell the rounds apart, as three of the four start with "group".
    // Every argument list here has at least two.
    SCOPED_TRACE(args[0] + " " + args[1]);
    cli::Result r = RunHere(args);
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "");
    // Just the start is compared, so the exact code and address are left open; the cause is
    // checked on the next line.
    EXPECT_EQ(r.err.substr(0, 15), "Runtime error 0") << r.err;
    EXPECT_NE(r.err.find("could not open QMRLGRP.3: access denied (error 5)"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(dir.Exists("QMRL.LST"));
  // Neither the create nor any other command may have written through the link to the file it
  // leads to.
  EXPECT_EQ(dir.Read("names.txt"), "SYSOP\r\n");
}

// Reading and changing are refused alike, so each fault is tried with list and with clear.
TEST_F(CliCommands, BoardCheckRefusalsGiveStatus3AndOneLine) {
  const std::string node = dir.path().string() + "/QMNODE.DAT";
  // The first row lays a good node file, so that the unset QMPATH is its only fault. A nullopt
  // takes away the node file that SetUp wrote. The last row is one byte short of the 512 the
  // program wants.
  struct Refusal {
    const char* what;
    bool qmpath;
    std::optional<std::string> node_bytes;
    std::string err;
  } refusals[] = {
      // clang-format off
      {"no QMPATH", false, board::NodeRecord(dir.path().string() + "/"),
       "qmparcel: board check failed: QMPATH is not set: set it to the board's main directory\n"},
      {"no node file", true, nullopt,
       "qmparcel: board check failed: " + node + " not found: QMPATH must name the board's QM directory\n"},
      {"a node file of 511 bytes", true, std::string(511, '\0'),
       "qmparcel: board check failed: " + node + " is not 512 bytes: only Quillmar 3.5 or later is supported\n"},
      // clang-format on
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    // Each round lays its own node file, so no round depends on what the one before left.
    Lay({{"QMNODE.DAT", refusal.node_bytes}});
    auto env = Env();
    if (!refusal.qmpath) env.erase("QMPATH");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"list"}, {"clear", "sysop"}}) {
      cli::Result r = cli::Execute(args, env, dir.path().string());
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(r.err, refusal.err);
      EXPECT_EQ(r.out, "");
    }
    // check goes on where the other commands stop: the same fault is a finding with status 1 on
    // standard output, not a refusal with status 3.
    cli::Result checked = cli::Execute({"check"}, env, dir.path().string());
    EXPECT_EQ(checked.status, 1) << "check reports the refusal as a finding";
    // "failed: " is 8 characters, so what is left is the refusal's text without its "qmparcel:
    // board check failed: " prefix. The two wordings have to stay the same.
    EXPECT_EQ(checked.out, refusal.err.substr(refusal.err.find("failed: ") + 8));
  }
  EXPECT_FALSE(dir.Exists("QMRL.LST"));
}

// Env sets no drive variable, so drive C: leads nowhere. The refusal names the node file it looked
// for and the reason; check leaves the path out and says what to set instead.
TEST_F(CliCommands, AQmPathOnAnUnmappedDriveIsNamedInTheRefusalAndTheCheck) {
  auto env = Env();
  env["QMPATH"] = "C:\\QM";
  cli::Result refused = cli::Execute({"add", "sysop", "files/news.txt"}, env, dir.path().string());
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.err,
            "qmparcel: board check failed: C:\\QM\\QMNODE.DAT not found: QMPATH names drive C:, but "
            "QMPARCEL_DRIVE_C is not set\n");
  cli::Result checked = cli::Execute({"check"}, env, dir.path().string());
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out,
            "QMPATH names drive C:, but QMPARCEL_DRIVE_C is not set: set it to the directory that holds that "
            "drive's root\n");
  EXPECT_FALSE(dir.Exists("QMRL.LST"));
}

// The node file is still good, so the board check passes and the missing index is met when add
// needs it. That makes it a file error with status 4, not the status 3 of a failed board check.
TEST_F(CliCommands, AFileErrorGoesToStandardErrorWithStatus4) {
  std::filesystem::remove(dir / "QMUSERS.PTR");
  cli::Result r = RunHere({"add", "sysop", "files/news.txt"});
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.substr(0, 32), "Runtime error 103 at 0002:0011.\n");
  EXPECT_NE(r.err.find("(error 103)"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.Exists("QMRL.LST"));
}

TEST_F(CliCommands, DashCRunsInTheBoardDirectoryFromElsewhere) {
  dir.Write("QMRL.LST", kAlice);
  // A fresh directory without a list, so the row printed below can only have come from the
  // directory given to -C.
  TestDir elsewhere;
  cli::Result r =
      cli::Execute({"-C", dir.path().string(), "list", "--format", "csv"}, Env(), elsewhere.path().string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "number,user,file,delete\r\n1,ALICE COOPER,FILES/NEWS.TXT,YES\r\n");
  // A directory that cannot be entered gives status 3, as a failed board check does, and the
  // message shows the path as it was given.
  cli::Result missing = cli::Execute({"-C", (dir / "nowhere").string(), "list"}, Env());
  EXPECT_EQ(missing.status, 3);
  EXPECT_EQ(missing.err,
            "qmparcel: could not change to directory " + (dir / "nowhere").string() + ": path not found (error 3).\n");
}

}  // namespace

namespace {

// The user index is looked for in the directory that the node file names, here on a DOS drive. The
// index SetUp wrote is still in the board directory, yet the unmapped check has to complain.
TEST_F(CliCommands, CheckNamesTheDriveVariableTheUserDirectoryNeeds) {
  board::WriteBytes(dir / "QMNODE.DAT", board::NodeRecord("C:\\BBS\\"));
  board::WriteBytes(dir / "BBS" / "QMUSERS.PTR", board::UserIndex({"SYSOP"}));
  cli::Result unmapped = RunHere({"check"});
  EXPECT_EQ(unmapped.status, 1);
  EXPECT_EQ(unmapped.out,
            "QMNODE.DAT's user-file directory names drive C:, but QMPARCEL_DRIVE_C is not set: set it to the "
            "directory that holds that drive's root\n");
  auto env = Env();
  env["QMPARCEL_DRIVE_C"] = dir.path().string();
  cli::Result mapped = cli::Execute({"check"}, env, dir.path().string());
  EXPECT_EQ(mapped.status, 0) << mapped.out;
  // The mapped index is good for a change too, not just for check: SYSOP, its one user, is found
  // and flagged.
  EXPECT_EQ(cli::Execute({"add", "sysop", "files/news.txt"}, env, dir.path().string()).status, 0);
  EXPECT_EQ(dir.Read("QMRL.LST"), E("SYSOP", "FILES/NEWS.TXT", "NO"));
}

}  // namespace

namespace {

// The files hold one byte per character in code page 437, whatever the locale. Arguments are
// converted on the way in and names on the way out, so a group made in a UTF-8 locale reads back
// as typed there.
TEST_F(CliCommands, InAUtf8LocaleArgumentsAreStoredAsCodePage437AndShownBack) {
  auto utf8 = Env();
  utf8["LC_ALL"] = "C.UTF-8";
  const std::string here = dir.path().string();
  cli::Result created = cli::Execute({"group", "create", "3", "\u00C5sa \u00D6berg"}, utf8, here);
  EXPECT_EQ(created.status, 0) << created.err;
  // U+00C5 is byte 8F and U+00D6 is byte 99 in code page 437. The literal is split after \x99
  // because a hex escape takes every hex digit that follows, and the b and e of "berg" are two
  // more.
  EXPECT_EQ(dir.Read("QMRLGRP.3"),
            "\x8Fsa \x99"
            "berg\r\n");
  EXPECT_EQ(cli::Execute({"group", "list", "3"}, utf8, here).out, "\u00C5sa \u00D6berg\n");
  // Elsewhere the bytes 0x80 to 0x9F are the terminal's C1 controls: escaped.
  EXPECT_EQ(RunHere({"group", "list", "3"}).out, "\\x8Fsa \\x99berg\n");
  // --force is given to show that it does not help here: it lets a missing file through, but a
  // character without a byte in the code page cannot be stored at all, so the add is refused and
  // no list is made.
  cli::Result euro = cli::Execute({"add", "sysop", "files/\u20AC.zip", "--force"}, utf8, here);
  EXPECT_EQ(euro.status, 1);
  EXPECT_EQ(euro.err,
            "qmparcel: add refused: the file name holds \u20AC (U+20AC), which code page 437 does not have\n");
  EXPECT_FALSE(dir.Exists("QMRL.LST"));
}

}  // namespace
