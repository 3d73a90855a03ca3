// The flag commands A, V, C and D over the virtual console, on boards in
// temporary directories, checked byte for byte against raw fixtures.
#include <sys/mount.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include "board_test_fixture.h"
#include "console/screen_board.h"
#include "core/failure_words.h"
#include "core/flag_list.h"
#include "core/flag_ops.h"
#include "core/flag_row.h"
#include "core/group_file.h"
#include "platform/operator_notes.h"
#include "screen/flag_commands.h"
#include "screen/group_commands.h"
#include "test_board.h"

namespace {

using FlagCommandTest = BoardTest;

// A list file is its entries end to end, with no header or separator, so joining the raw entries
// gives the bytes expected on disk.
std::string Entries(std::initializer_list<std::string> entries) {
  std::string all;
  for (const std::string& e : entries) all += e;
  return all;
}

// Both calls overfill a field: 40 characters of file name are cut to 35 and 31 of user name to 30.
// The delete answer 'y' is stored as YES and Enter as NO.
TEST_F(FlagCommandTest, EntryLayoutIsByteForByte) {
  TestBoard test;
  EXPECT_EQ(AddOne(test.board, "JOHN", std::string(40, 'F'), 'y'), AppendResult::Written);
  EXPECT_EQ(AddOne(test.board, std::string(31, 'N'), "A.ZIP", '\r'), AppendResult::Written);
  EXPECT_EQ(ReadFile("QMRL.LST"),
            RawEntry("JOHN", std::string(35, 'F'), "YES") + RawEntry(std::string(30, 'N'), "A.ZIP", "NO"));
}

// A partial entry at the end (a write a full disk cut short) is not
// counted, and the next entry is written over it, so the list stays whole
// entries.
TEST_F(FlagCommandTest, CountIgnoresATrailingPartialEntryAndAppendsOverIt) {
  TestBoard test;
  // The file is one 71-byte entry plus 7 stray bytes, which makes a count of 1. The append starts
  // at byte 71, so its own 71 bytes cover the stray ones completely.
  WriteFile("QMRL.LST", RawEntry("A", "F", "NO") + "partial");
  FlagEntries entries;
  EXPECT_EQ(ReadAll(test.board, entries), dos::kOk);
  EXPECT_EQ(entries.count, 1u);
  EXPECT_EQ(AddOne(test.board, "B", "G", 'n'), AppendResult::Written);
  EXPECT_EQ(ReadFile("QMRL.LST"), RawEntry("A", "F", "NO") + RawEntry("B", "G", "NO"));
}

// AddUserFlag with a typed script; returns the list's bytes.
struct AddCase {
  const char* what;
  std::string keys;
  // Empty where the answers must leave no entry written.
  std::string expected_list;
};

TEST_F(FlagCommandTest, AddUserFlagAnswers) {
  WriteFile("HERE.ZIP", "x");
  // Each script types the user name and the file name, then one key for the delete question. When
  // the file is missing a second key answers whether to proceed: "nY" stores NO and goes on, while
  // "yn" asks for deletion but then declines, so nothing is written.
  const AddCase cases[] = {
      {"lower-case name, file there, delete y", "alice cooper\rhere.zip\ry",
       RawEntry("ALICE COOPER", "HERE.ZIP", "YES")},
      {"mixed case stored, Enter at delete", "BOB marley\rhere.zip\r\r", RawEntry("BOB MARLEY", "HERE.ZIP", "NO")},
      {"missing file, y then proceed y", "sysop\rgone.zip\ryy", RawEntry("SYSOP", "GONE.ZIP", "YES")},
      {"missing file, n then proceed Y", "sysop\rgone.zip\rnY", RawEntry("SYSOP", "GONE.ZIP", "NO")},
      {"missing file, y then proceed n", "sysop\rgone.zip\ryn", ""},
      {"empty file name", "sysop\r\ry", ""},
  };
  for (const AddCase& c : cases) {
    fs::remove("QMRL.LST");
    vc.Type(c.keys);
    // Run gives -1 when the command returns normally and the exit status when it ends the program,
    // as the tests expecting 103, 5 or 150 show.
    EXPECT_EQ(Run(AddUserFlag), -1) << c.what;
    EXPECT_EQ(ReadFile("QMRL.LST"), c.expected_list) << c.what;
  }
}

TEST_F(FlagCommandTest, MissingFileWarningIsLightRedWithBellAndShowsAllOfTheTypedName) {
  std::string file(40, 'Z');
  // The 40 characters exceed the 35 that an entry holds. The warning must show what was typed,
  // while the entry written after n (keep the file) and Y (proceed) holds the cut name.
  vc.Type("sysop\r" + file + "\rnY");
  Run(AddUserFlag);
  EXPECT_NE(vc.Seen().find(file + " can't be found.\nDo you wish to proceed anyway? (y/N)"), std::string::npos);
  EXPECT_EQ(vc.bells, 1);
  EXPECT_EQ(vc.AttrAt(1, 5), MakeAttr(12, 0));  // the warning row; the window is the whole screen here
  // The red belongs to the warning alone; once the command is over, the text colour must be light
  // cyan again.
  EXPECT_EQ(TextColour(), PcColour::LightCyan);
  EXPECT_EQ(ReadFile("QMRL.LST"), RawEntry("SYSOP", std::string(35, 'Z'), "NO"));
}

TEST_F(FlagCommandTest, ReadOnlyFileToSendCountsAsNotFound) {
  WriteFile("LOCKED.ZIP", "x");
  MakeReadOnly("LOCKED.ZIP");
  // The file exists, but it cannot be opened as the check requires, so the proceed question
  // appears. The y answers the delete question and the n declines to go on.
  vc.Type("sysop\rlocked.zip\ryn");
  Run(AddUserFlag);
  EXPECT_NE(vc.Seen().find("LOCKED.ZIP can't be found."), std::string::npos);
  EXPECT_EQ(ReadFile("QMRL.LST"), "");
}

TEST_F(FlagCommandTest, UnknownUserGetsMessageBellAndPauseAndNothingIsWritten) {
  // 35 typed characters never match, even when the first 30 equal a stored name.
  WriteFile("QMUSERS.PTR", RawIndex({std::string(30, 'K')}));
  // The stored name is 30 K's, so a lookup that cut the 35 typed ones to 30 first would wrongly
  // find a user. An empty name must be refused in the same way.
  for (std::string name : {std::string("nobody"), std::string(35, 'K'), std::string()}) {
    // A console made here takes over the keys and the screen from the fixture's, so the bell count
    // and the text seen belong to this one name.
    VirtualConsole fresh;
    fresh.Type(name + "\r ");
    EXPECT_EQ(Run(AddUserFlag), -1);
    EXPECT_NE(fresh.Seen().find("User Name not found in QM User Database!!!\n\nPress Any Key to Continue. . ."),
              std::string::npos);
    EXPECT_EQ(fresh.bells, 1);
    EXPECT_EQ(ReadFile("QMRL.LST"), "");
  }
}

TEST_F(FlagCommandTest, MissingIndexEndsWith103AfterTheListWasCreated) {
  fs::remove("QMUSERS.PTR");
  vc.Type("sysop\r");
  EXPECT_EQ(Run(AddUserFlag), 103);
  // The first 21 characters run up to the address, which is left out of the comparison.
  EXPECT_EQ(vc.out.substr(0, 21), "Runtime error 103 at ");
  // The list is opened, and created if need be, before the user index is read, so a failure on the
  // index still leaves an empty list behind.
  EXPECT_TRUE(fs::exists("QMRL.LST"));
  EXPECT_EQ(fs::file_size("QMRL.LST"), 0u);
}

TEST_F(FlagCommandTest, ViewWithoutListCreatesItAndShowsZero) {
  vc.Type(" ");
  Run(ViewFlags);
  EXPECT_TRUE(fs::exists("QMRL.LST"));
  // The screen text has one line feed for each of 25 rows: three for the count, the blank row and
  // the prompt, then 22 for the empty rows below.
  EXPECT_EQ(vc.screens.at(0), "Entries: 0\n\nPress Any Key to Continue. . .\n" + std::string(22, '\n'));
}

TEST_F(FlagCommandTest, ViewRowsHeadingAndColours) {
  WriteFile("QMRL.LST", Entries({RawEntry(std::string(30, 'N'), "F.ZIP", "YES"), RawEntry("", "G", "NO")}));
  vc.Type(" ");
  Run(ViewFlags);
  EXPECT_EQ(vc.Line(1), "Entries: 2");
  EXPECT_EQ(vc.Line(2), "              NAME            DELETE-FLAG           FILE TO SEND");
  EXPECT_EQ(vc.Row(3), std::string(78, '\xCD') + "  ");
  EXPECT_EQ(vc.Line(4), "1) " + std::string(30, 'N') + " YES       F.ZIP");
  // The name column is 31 wide and the delete flag column 10. A full 30-character name therefore
  // still has one blank after it, and the empty name on the next row becomes 31 blanks.
  EXPECT_EQ(vc.Line(5), "2) " + std::string(31, ' ') + "NO        G");
  EXPECT_EQ(vc.AttrAt(1, 1), MakeAttr(15, 0));
  EXPECT_EQ(vc.AttrAt(1, 2), MakeAttr(14, 0));
  EXPECT_EQ(vc.AttrAt(1, 4), MakeAttr(15, 0));
  EXPECT_EQ(vc.AttrAt(1, 7), MakeAttr(11, 0));  // the final pause
}

// The pause comes before entries 10, 20 and so on, and one more ends the view. That gives n / 10 +
// 1 screens: 1 for 9 entries, 2 for 10 and 3 for 21.
TEST_F(FlagCommandTest, ViewPagesBeforeEveryTenthEntry) {
  for (int n : {9, 10, 21}) {
    std::string list;
    for (int i = 1; i <= n; ++i) list += RawEntry("U" + std::to_string(i), "F", "NO");
    WriteFile("QMRL.LST", list);
    VirtualConsole fresh;
    // Ten keys are more than the three pauses of the longest list need; the spare ones stay
    // unread.
    fresh.Type(std::string(10, ' '));
    Run(ViewFlags);
    size_t pauses = static_cast<size_t>(n / 10 + 1);
    ASSERT_EQ(fresh.screens.size(), pauses) << n;
    EXPECT_NE(fresh.screens[0].find("9) U9 "), std::string::npos);
    EXPECT_EQ(fresh.screens[0].find("10) "), std::string::npos);
    if (n >= 10) {
      EXPECT_EQ(fresh.screens[1].substr(0, 6), "10) U1");
    }
  }
}

TEST_F(FlagCommandTest, ViewRowFormatWidens) {
  FlagEntry e;
  e.Name.Assign("AB");
  e.DeleteFlag.Assign("NO");
  e.FileToSend.Assign(std::string(35, 'F'));
  // The row is 4 characters for "42) ", 31 for the name, 10 for the delete flag and 35 for the
  // file, which is exactly 80.
  EXPECT_EQ(FormatFlagRow(42, e).size(), 80u);  // fills a row: an empty row follows on screen
  EXPECT_EQ(FormatFlagRow(100, e).substr(0, 7), "100) AB");
  e.Name.len = 255;  // a damaged length byte counts as the capacity
  // With the length taken as 30 the row is 3 + 31 + 10 + 35 = 79 characters. Trusting the 255
  // would read past the end of the name field.
  EXPECT_EQ(FormatFlagRow(1, e).size(), 3u + 31 + 10 + 35);
}

struct ClearCase {
  const char* what;
  std::string before;  // QMRL.LST, or "-" for none
  // Typed without its Enter, which the loop adds.
  std::string typed;
  std::string after;
};

TEST_F(FlagCommandTest, ClearUserFlagsKeepsOthersAndBacksUpTheOldList) {
  const std::string a = RawEntry("ALICE", "F1", "NO"), b = RawEntry("BOB", "F2", "YES"),
                    a2 = RawEntry("ALICE", "F3", "YES"), prefix = RawEntry("ALICEX", "F4", "NO"),
                    blank = RawEntry("ALICE ", "F5", "NO"), empty = RawEntry("", "F6", "NO");
  const std::string longname(30, 'L');
  // Names are compared whole after the typed one is put in upper case, so "Alice" removes ALICE
  // but neither ALICEX nor "ALICE " with its trailing blank. A typed name of 35 characters is cut
  // to 30 before the comparison and so matches the stored one.
  const ClearCase cases[] = {
      {"one user, order kept", a + b + a2, "alice", b},
      {"prefix and trailing blank stay", a + prefix + blank, "Alice", prefix + blank},
      {"no entries of that user", b, "nobody", b},
      {"no list at all", "-", "x", ""},
      {"Enter removes empty names only", a + empty, "", a},
      {"typed name cut to 30", RawEntry(longname, "F", "NO") + b, longname + "ZZZZZ", b},
      {"partial trailing bytes dropped", a + b + "tail", "bob", a},
  };
  for (const ClearCase& c : cases) {
    fs::remove("QMRL.LST");
    fs::remove("QMRL.BAK");
    if (c.before != "-") WriteFile("QMRL.LST", c.before);
    // At three entries this is longer than any expected result, so writing over it without
    // emptying it first would leave old entries at the end of the new list.
    WriteFile("QMRL.NEW", a + a + a);  // stale scratch copy from an interrupted run
    VirtualConsole fresh;
    fresh.Type(c.typed + "\r");
    EXPECT_EQ(Run(ClearUserFlags), -1) << c.what;
    EXPECT_EQ(ReadFile("QMRL.LST"), c.after) << c.what;
    // The backup is the old list byte for byte, including the partial tail that the new list
    // drops, and it is made even when no entry matched.
    EXPECT_EQ(ReadFile("QMRL.BAK"), c.before == "-" ? "" : c.before) << c.what;
    EXPECT_FALSE(fs::exists("QMRL.NEW")) << c.what;
  }
}

TEST_F(FlagCommandTest, ReadOnlyBackupStopsTheRotationWithError5) {
  const std::string list = RawEntry("ALICE", "F1", "NO") + RawEntry("BOB", "F2", "NO");
  WriteFile("QMRL.LST", list);
  WriteFile("QMRL.BAK", "old");
  MakeReadOnly("QMRL.BAK");
  vc.Type("alice\r");
  // The old backup cannot be removed, so the rotation stops before the list's name passes to the
  // new copy, and both files keep their bytes.
  EXPECT_EQ(Run(ClearUserFlags), 5);
  EXPECT_EQ(ReadFile("QMRL.LST"), list);
  EXPECT_EQ(ReadFile("QMRL.BAK"), "old");
  EXPECT_FALSE(fs::exists("QMRL.NEW")) << "the clear that failed takes its scratch copy away";
  EXPECT_EQ(vc.out.substr(0, 21), "Runtime error 005 at ");
}

TEST_F(FlagCommandTest, DeleteAllFlagsAsksAndAlwaysPauses) {
  struct {
    bool list_exists;
    const char* key;
    bool deleted;
    // Null where the command was declined and only the closing pause is expected.
    const char* message;
  } const cases[] = {
      {true, "y", true, "Flag File Deleted!"},
      {true, "Y", true, "Flag File Deleted!"},
      {true, "n", false, nullptr},
      {true, "\r", false, nullptr},
      {false, "y", false, "QMRL.LST Not Found! Nothing to Delete,"},
  };
  for (const auto& c : cases) {
    fs::remove("QMRL.LST");
    if (c.list_exists) WriteFile("QMRL.LST", RawEntry("A", "F", "NO"));
    VirtualConsole fresh;
    // The first key answers the question and the space ends the pause, which comes after a refusal
    // as well.
    fresh.Type(std::string(c.key) + " ");
    EXPECT_EQ(Run(DeleteAllFlags), -1);
    EXPECT_EQ(fs::exists("QMRL.LST"), c.list_exists && !c.deleted) << c.key;
    const std::string& last = fresh.screens.back();
    EXPECT_NE(last.find("Press Any Key to Continue. . ."), std::string::npos);
    if (c.message) {
      EXPECT_NE(last.find(c.message), std::string::npos) << c.key;
    }
    // Unlike a clear, deleting the list leaves no backup to return to.
    EXPECT_FALSE(fs::exists("QMRL.BAK"));
  }
}

// Fill the disk holding path with a filler file until nothing more fits.
void FillDisk(const fs::path& filler) {
  std::ofstream out(filler, std::ios::binary);
  const std::string block(512, 'f');
  // The flush after each block makes the stream meet the full disk at once, instead of holding the
  // data in its buffer and reporting success.
  while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
  }
}

// Space on a tmpfs is given out in pages, so the list still owns the rest of its last one when the
// filler has taken everything else. With 4096-byte pages 49 bytes remain, so a 71-byte entry is
// begun there but cannot be finished.
TEST_F(FlagCommandTest, FullDiskEndsWith101KeepingThePartAndTheNextAppendWritesOverIt) {
  fs::create_directory("disk");
  if (mount("tmpfs", "disk", "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  WriteFile("HERE.ZIP", "x");
  std::string list;
  for (int i = 0; i < 57; ++i) list += RawEntry("OLD", "F", "NO");  // 4047 bytes: 49 left in the page
  WriteFile("disk/QMRL.LST", list);
  FillDisk("disk/filler");
  fs::current_path("disk");
  vc.Type("sysop\r../here.zip\ry");
  int status = Run(AddUserFlag);
  std::string after = ReadFile("QMRL.LST");
  // With the filler gone there is room again, so the second append can write a whole entry.
  fs::remove("filler");
  VirtualConsole again;
  again.Type("sysop\r../here.zip\rn");
  int second = Run(AddUserFlag);
  std::string final_list = ReadFile("QMRL.LST");
  // The results are already collected, and the disk is left and unmounted before the first check,
  // because a failed ASSERT returns at once and would leave the mount behind.
  fs::current_path(dir_);
  umount2("disk", MNT_DETACH);

  EXPECT_EQ(status, 101);
  EXPECT_EQ(vc.out.substr(0, 21), "Runtime error 101 at ");
  const std::string entry = RawEntry("SYSOP", "../HERE.ZIP", "YES");
  // The two bounds together demand a real cut: at least one byte of the new entry was written, and
  // at least one is missing.
  ASSERT_GT(after.size(), list.size());
  ASSERT_LT(after.size(), list.size() + 71);
  EXPECT_EQ(after, list + entry.substr(0, after.size() - list.size()));
  EXPECT_EQ(second, -1);
  // The second entry starts at byte 4047, where the whole entries end, and replaces the partial
  // one rather than following it.
  EXPECT_EQ(final_list, list + RawEntry("SYSOP", "../HERE.ZIP", "NO"));
}

}  // namespace

namespace {

// Gives the permission bits without the file type. A file that cannot be examined gives 0, which
// matches none of the modes expected here.
mode_t ModeOf(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 ? st.st_mode & 07777 : 0;
}

// Set the process's umask for one scope.
struct Umask {
  // umask sets the new mask and returns the former one in a single call, so the value to restore
  // is taken here. The destructor puts it back even when an ASSERT leaves the test early.
  explicit Umask(mode_t mask) : old(umask(mask)) {}
  ~Umask() { umask(old); }
  mode_t old;
};

TEST_F(FlagCommandTest, FilesTheProgramCreatesAreNeverReadOnlyToItWhateverTheUmask) {
  WriteFile("HERE.ZIP", "x");
  // The mode is 0666 less the mask, with the owner's write bit put back. For 0222 that is 0444,
  // then 0644; for 0277 it is 0400, then 0600. The first two masks leave that bit alone.
  const struct { mode_t mask, mode; } cases[] = {{0022, 0644}, {0077, 0600}, {0222, 0644}, {0277, 0600}};
  for (const auto& c : cases) {
    // The files must be gone first, since a mode is set when a file is created and an existing one
    // would keep the mode of the previous case.
    for (const char* name : {"QMRL.LST", "QMRL.BAK", "QMRLGRP.1"}) fs::remove(name);
    Umask mask(c.mask);
    VirtualConsole fresh;
    // One script serves four commands in turn: k ends the view's pause, the second line answers A,
    // the third makes group 1 with one name, and bob goes to C. A key too many or too few would
    // shift the answers of the commands after it.
    fresh.Type(
        "k"
        "alice cooper\rhere.zip\rn"
        "1Ann\r\rk"
        "bob\r");
    EXPECT_EQ(Run(ViewFlags), -1) << c.mask;
    EXPECT_EQ(ModeOf("QMRL.LST"), c.mode) << "V, umask " << c.mask;
    EXPECT_EQ(Run(AddUserFlag), -1) << c.mask;
    EXPECT_EQ(Run(CreateGroup), -1) << c.mask;
    EXPECT_EQ(ModeOf("QMRLGRP.1"), c.mode) << "N, umask " << c.mask;
    EXPECT_EQ(ReadFile("QMRLGRP.1"), "Ann\r\n") << c.mask;
    // BOB has no entry, yet the command still puts a newly written list in place, so this also
    // checks the mode of the replacement.
    EXPECT_EQ(Run(ClearUserFlags), -1) << c.mask;
    EXPECT_EQ(ModeOf("QMRL.LST"), c.mode) << "C, umask " << c.mask;
    EXPECT_EQ(ReadFile("QMRL.LST"), RawEntry("ALICE COOPER", "HERE.ZIP", "NO")) << c.mask;
  }
}

TEST_F(FlagCommandTest, TheListAClearPutsInPlaceKeepsTheOldListsModeAndOwner) {
  const std::string list = RawEntry("ALICE", "F1", "NO") + RawEntry("BOB", "F2", "NO");
  WriteFile("QMRL.LST", list);
  ASSERT_EQ(chmod("QMRL.LST", 0640), 0);
  // Giving a file to another owner takes root's rights, so the owner is changed and checked only
  // then; the mode is checked in either case.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown("QMRL.LST", 1234, 5678), 0);
  }
  // Under this mask a newly created file would get 0600, so finding 0640 afterwards shows that the
  // mode was carried over from the old list.
  Umask mask(0077);
  vc.Type("alice\r");
  EXPECT_EQ(Run(ClearUserFlags), -1);
  EXPECT_EQ(ReadFile("QMRL.LST"), RawEntry("BOB", "F2", "NO"));
  EXPECT_EQ(ModeOf("QMRL.LST"), 0640u);
  struct stat st;
  ASSERT_EQ(stat("QMRL.LST", &st), 0);
  if (root) {
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
  }
}

// A file to send of 36 to 40 characters is tested as typed and always
// warned about, showing the whole name: the entry can name only its first
// 35, which may be another file or none. The answer decides, as for a
// missing file; G asks the same.
TEST_F(FlagCommandTest, AFileToSendLongerThanTheListHoldsIsAlwaysWarnedAboutAsTyped) {
  const std::string stored(35, 'S'), typed = stored + "XXXXX";
  WriteFile("QMRLGRP.1", "Ann\r\n");
  struct {
    const char* what;
    const char* on_disk;  // the file that exists
    void (*command)();
    // The two commands ask in a different order: A asks about deletion and then about proceeding,
    // G the other way round. So "yn" writes nothing under A, but under G it proceeds and stores
    // NO.
    std::string keys;
    std::string list;
  } const cases[] = {
      {"A, the 35-character prefix's file exists", "stored", AddUserFlag, "sysop\r" + typed + "\ryy",
       RawEntry("SYSOP", stored, "YES")},
      {"A, the typed file exists, not going on", "typed", AddUserFlag, "sysop\r" + typed + "\ryn", ""},
      {"G, the typed file exists", "typed", AddGroupFlags, "1" + typed + "\ryn ", RawEntry("ANN", stored, "NO")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("QMRL.LST", "");
    fs::remove(stored);
    fs::remove(typed);
    // Comparing through std::string looks at the characters; two char pointers would compare
    // addresses.
    WriteFile(c.on_disk == std::string("stored") ? stored : typed, "x");
    VirtualConsole fresh;
    fresh.Type(c.keys);
    EXPECT_EQ(Run(c.command), -1);
    EXPECT_EQ(fresh.bells, 1);
    EXPECT_NE(fresh.Seen().find(typed + " can't be found.\nDo you wish to proceed anyway? (y/N)"), std::string::npos);
    EXPECT_EQ(ReadFile("QMRL.LST"), c.list);
    // Exactly one sentence is expected in each case, so taking the notes must also empty the
    // store; otherwise the second case would find two.
    EXPECT_EQ(TakeOperatorNotes(), std::vector<std::string>{"qmparcel: " + typed +
                                                            " is longer than the 35 characters "
                                                            "the flag list holds; its entry names " +
                                                            stored + ".\n"});
  }
}

TEST_F(FlagCommandTest, ViewShowsAReadOnlyListAndANotFoundFileToSendIsToldWhenNotMissing) {
  const std::string list = RawEntry("ALICE", "F1", "NO") + RawEntry("BOB", "F2", "YES");
  WriteFile("QMRL.LST", list);
  MakeReadOnly("QMRL.LST");
  vc.Type("k");
  EXPECT_EQ(Run(ViewFlags), -1);
  EXPECT_EQ(vc.Line(1), "Entries: 2");
  EXPECT_EQ(vc.Line(5), "2) BOB" + std::string(28, ' ') + "YES       F2");
  EXPECT_TRUE(TakeOperatorNotes().empty());

  // A read-only file to send is "can't be found." on the screen, and why at the end.
  WriteFile("LOCKED.ZIP", "x");
  MakeReadOnly("LOCKED.ZIP");
  // The result carries the reason as well as the refusal: the code and failure kept here give the
  // sentence for the operator, while a file that is simply absent is recognised by its "not found"
  // code.
  const FileCheck locked = CheckFileToSend("LOCKED.ZIP");
  EXPECT_FALSE(locked.opens);
  EXPECT_EQ(FailureSentence(locked.code, locked.failure),
            "qmparcel: could not open LOCKED.ZIP: access denied (error 5): the file is read-only.\n");
  const FileCheck gone = CheckFileToSend("GONE.ZIP");
  EXPECT_FALSE(gone.opens);
  EXPECT_EQ(gone.code, dos::kFileNotFound);
}

// A console that runs a step of the test at the first key wait.
struct PausingConsole : VirtualConsole {
  std::function<void()> at_first_wait;
  std::optional<PcKey> WaitKey() override {
    // The step is moved out of the member before it is called, so it runs once, even if it should
    // itself wait for a key.
    if (at_first_wait) std::exchange(at_first_wait, nullptr)();
    return VirtualConsole::WaitKey();
  }
};

TEST_F(FlagCommandTest, ViewAfterAPauseShowsWhatTheListHoldsThenNotWhatWasReadAhead) {
  std::string list;
  for (int i = 1; i <= 15; ++i) list += RawEntry("OLD" + std::to_string(i), "F", "NO");
  WriteFile("QMRL.LST", list);
  PausingConsole pausing;
  pausing.at_first_wait = [&] {  // the list is cut to 12 and changed in place during the first pause
    // Entries 1 to 9, already on the screen, stay as they are. Entries 10 to 12 get new names and
    // 13 to 15 disappear, so a view that had read ahead would show OLD10 or go on past 12.
    std::string cut = list.substr(0, 9 * 71);
    for (int i = 10; i <= 12; ++i) cut += RawEntry("NEW" + std::to_string(i), "F", "NO");
    // The temporary stream closes at the end of this statement, so the new bytes are in the file
    // before the view continues.
    std::ofstream(dir_ / "QMRL.LST", std::ios::binary | std::ios::trunc) << cut;
  };
  pausing.Type("kk");
  EXPECT_EQ(Run(ViewFlags), -1);
  ASSERT_EQ(pausing.screens.size(), 2u);
  const std::string& second = pausing.screens[1];
  EXPECT_EQ(second.substr(0, second.find("\n\nPress")), "10) NEW10" + std::string(26, ' ') + "NO        F\n" +
                                                            "11) NEW11" + std::string(26, ' ') + "NO        F\n" +
                                                            "12) NEW12" + std::string(26, ' ') + "NO        F");
}

// A tmpfs of its own for the board, mounted read-only once the files are in.
class ReadOnlyMountTest : public BoardTest {
 protected:
  // A skip here still leads to TearDown, so mounted_ is set only after the mount succeeded and
  // tells TearDown whether there is something to unmount.
  void SetUp() override {
    BoardTest::SetUp();
    fs::create_directory("disk");
    if (mount("tmpfs", "disk", "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    // The tests move into the mounted directory, so step out of it before it is detached.
    fs::current_path(dir_);
    if (mounted_) umount2("disk", MNT_DETACH);
  }
  // Call this after the board's files are written, since nothing can be added to the disk
  // afterwards. It also moves into the disk, so later relative names refer to it.
  void MountReadOnly() {
    ASSERT_EQ(mount("tmpfs", "disk", "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    fs::current_path("disk");
  }
  bool mounted_ = false;
};

TEST_F(ReadOnlyMountTest, ViewShowsTheListAndAnAppendEndsWith150AtItsWrite) {
  const std::string list = RawEntry("ALICE", "F1", "NO") + RawEntry("BOB", "F2", "YES");
  WriteFile("disk/QMRL.LST", list);
  WriteFile("HERE.ZIP", "x");
  MountReadOnly();
  vc.Type("k");
  EXPECT_EQ(Run(ViewFlags), -1);
  EXPECT_EQ(vc.Line(1), "Entries: 2");
  EXPECT_EQ(vc.Line(4), "1) ALICE" + std::string(26, ' ') + "NO        F1");

  VirtualConsole append;
  // The file to send lies one directory up, outside the read-only disk, so it passes its check
  // without a warning and a single n completes the answers.
  append.Type("alice cooper\r../here.zip\rn");
  EXPECT_EQ(Run(AddUserFlag), 150);
  EXPECT_NE(append.Seen().find("File To Send: "), std::string::npos);  // the questions came first
  EXPECT_EQ(append.out.substr(0, 21), "Runtime error 150 at ");
  EXPECT_EQ(ReadFile("QMRL.LST"), list);
}

TEST_F(ReadOnlyMountTest, ViewWithoutAListShowsNoEntriesAndSaysWhyNoneWasMade) {
  MountReadOnly();
  vc.Type("k");
  EXPECT_EQ(Run(ViewFlags), -1);
  // The screen is the same as when an empty list could be created; the reason for the failure goes
  // only to the notes.
  EXPECT_EQ(vc.screens.at(0), "Entries: 0\n\nPress Any Key to Continue. . .\n" + std::string(22, '\n'));
  const std::vector<std::string> notes = TakeOperatorNotes();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("could not create QMRL.LST: the disk is write-protected (error 150)"), std::string::npos)
      << notes[0];
  EXPECT_FALSE(fs::exists("QMRL.LST"));
}

}  // namespace

namespace {

TEST_F(FlagCommandTest, TheCoreAnswersTheCommandLineWithoutAScreen) {
  const std::string a = RawEntry("ALICE", "F1", "NO"), b = RawEntry("BOB", "F2", "YES");
  TestBoard test;
  Board& board = test.board;
  // Reading touches nothing: no list is made.
  FlagEntries nothing_read;
  // This differs from the V command, which creates an empty list when there is none.
  EXPECT_EQ(ReadAll(board, nothing_read), dos::kFileNotFound);
  EXPECT_FALSE(fs::exists("QMRL.LST"));
  EXPECT_EQ(AddOne(board, "", "F.ZIP", 'y'), AppendResult::NothingToWrite);
  EXPECT_EQ(AddOne(board, "ALICE", "", 'y'), AppendResult::NothingToWrite);
  EXPECT_FALSE(fs::exists("QMRL.LST"));
  EXPECT_EQ(AddOne(board, "ALICE", "F1", 'n'), AppendResult::Written);
  // The group's name is stored in upper case, and 'Y' counts as yes just as 'y' does.
  EXPECT_EQ(AddForGroup(board, {"bob"}, "F2", 'Y').written, 1);
  EXPECT_EQ(ReadFile("QMRL.LST"), a + b);

  // A clear that finds nothing may leave everything as it was, backup included.
  WriteFile("QMRL.BAK", "old backup");
  // With false as the last argument a clear that matches nothing leaves the files alone, whereas
  // the C command replaces the backup even then.
  ClearOutcome none = ClearOf(board, "CAROL", false);
  EXPECT_EQ(none.removed, 0);
  EXPECT_FALSE(none.rotated);
  EXPECT_EQ(ReadFile("QMRL.LST"), a + b);
  EXPECT_EQ(ReadFile("QMRL.BAK"), "old backup");
  EXPECT_FALSE(fs::exists("QMRL.NEW"));
  ClearOutcome one = ClearOf(board, "ALICE", false);
  EXPECT_EQ(one.removed, 1);
  EXPECT_TRUE(one.rotated);
  EXPECT_EQ(ReadFile("QMRL.LST"), b);
  EXPECT_EQ(ReadFile("QMRL.BAK"), a + b);

  EXPECT_EQ(DeleteList(board), dos::kOk);
  EXPECT_EQ(DeleteList(board), dos::kFileNotFound);
  // Nor does it make a list where there is none.
  ClearOutcome no_list = ClearOf(board, "ALICE", false);
  EXPECT_EQ(no_list.removed, 0);
  EXPECT_FALSE(no_list.rotated);
  EXPECT_FALSE(fs::exists("QMRL.LST"));
  EXPECT_FALSE(fs::exists("QMRL.NEW"));
  EXPECT_EQ(ReadFile("QMRL.BAK"), a + b);
  // A missing list is an ordinary answer to these calls, so none of them may leave a note for the
  // operator.
  EXPECT_TRUE(test.heard.notes.empty());
}

// The board's own programs count entries in a signed 16-bit number: no
// append takes the list past 32,767, and one made longer elsewhere is still
// read and cleared whole.
TEST_F(FlagCommandTest, TheListNeverGrowsPast32767Entries) {
  TestBoard test;
  const std::string one = RawEntry("ALICE", "F1", "NO");
  std::string full;
  for (int i = 0; i < 32766; ++i) full += one;
  WriteFile("QMRL.LST", full);
  // Two more names would make 32,768 entries, one over the limit. The group is refused as a whole,
  // although its first name would still have fitted.
  EXPECT_EQ(AddForGroup(test.board, {"bob", "carol"}, "F2", 'n').list_full, true);
  EXPECT_EQ(ReadFile("QMRL.LST").size(), full.size()) << "none of the group's names written";
  EXPECT_EQ(AddOne(test.board, "BOB", "F2", 'n'), AppendResult::Written);
  EXPECT_EQ(AddOne(test.board, "BOB", "F3", 'n'), AppendResult::ListFull);
  EXPECT_EQ(AddForGroup(test.board, {"bob"}, "F2", 'n').list_full, true);
  EXPECT_EQ(ReadFile("QMRL.LST").size(), 32767u * 71);

  WriteFile("QMRL.LST", full + one + one + RawEntry("BOB", "F2", "NO"));  // 32,769, made elsewhere
  FlagEntries entries;
  EXPECT_EQ(ReadAll(test.board, entries), dos::kOk);
  EXPECT_EQ(entries.count, 32769u);
  // The limit applies to appends alone: the clear reads all 32,769 entries and writes back 32,768,
  // still over the limit, without dropping any but BOB's.
  EXPECT_EQ(ClearOf(test.board, "BOB", false).removed, 1);
  EXPECT_EQ(ReadFile("QMRL.LST").size(), 32768u * 71);
}

}  // namespace
