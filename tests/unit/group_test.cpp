// Group files: the text reader against raw byte fixtures, the commands L, N,
// P and G over the virtual console.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>

#include "board_test_fixture.h"
#include "core/group_file.h"
#include "screen/flag_commands.h"
#include "screen/group_commands.h"

namespace {

// TextEnded is asked before each read, so empty input gives no lines at all, and a line end that
// closes the text adds no empty line after it.
std::vector<std::string> ReadAll(std::string_view bytes, size_t capacity) {
  TextReader reader;
  OpenTextMemory(reader, bytes);
  std::vector<std::string> lines;
  while (!TextEnded(reader)) lines.push_back(ReadTextLine(reader, capacity));
  return lines;
}

// CR LF counts as one line end, LF CR as two, and Ctrl-Z ends the text wherever it stands. What a
// line holds beyond capacity is dropped, not carried over: 45 letters at capacity 30 give 30
// letters, then "next".
TEST(GroupReader, LinesFromAnyEditor) {
  using L = std::vector<std::string>;
  const std::string l45(45, 'a'), l300(300, 'b');
  // The Ctrl-Z literals below are split because b and B are hex digits: in one piece, the escape
  // would run on into the letter.
  struct {
    const char* what;
    std::string bytes;
    size_t capacity;
    L lines;
  } const cases[] = {
      {"CR LF", "Ann\r\nBob\r\n", 30, L{"Ann", "Bob"}},
      {"bare CR", "Ann\rBob\r", 30, L{"Ann", "Bob"}},
      {"bare LF, as Linux editors write", "Ann\nBob\n", 30, L{"Ann", "Bob"}},
      {"bare LF beside CR LF", "Ann\nBob\r\nCid", 30, L{"Ann", "Bob", "Cid"}},
      {"LF CR is two line ends", "Ann\n\rBob", 30, L{"Ann", "", "Bob"}},
      {"45 at capacity 30, LF", l45 + "\nnext\n", 30, L{l45.substr(0, 30), "next"}},
      {"CR at the very end", "Ann\r", 30, L{"Ann"}},
      {"CR CR LF", "Ann\r\r\nBob", 30, L{"Ann", "", "Bob"}},
      {"Ctrl-Z in the middle",
       "Ann\r\nBo\x1a"
       "b\r\nCid\r\n",
       30, L{"Ann", "Bo"}},
      {"Ctrl-Z at a line start",
       "Ann\r\n\x1a"
       "Bob\r\n",
       30, L{"Ann"}},
      {"no final line end", "Ann\r\nBob", 30, L{"Ann", "Bob"}},
      {"blank line", "Ann\r\n\r\nBob\r\n", 30, L{"Ann", "", "Bob"}},
      {"45 at capacity 30", l45 + "\r\nnext\r\n", 30, L{l45.substr(0, 30), "next"}},
      {"300 at capacity 255", l300 + "\r\nnext", 255, L{l300.substr(0, 255), "next"}},
      {"trailing blank kept", "Ann \r\n", 30, L{"Ann "}},
      {"empty file", "", 30, L{}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.bytes, c.capacity), c.lines) << c.what;
}

TEST(GroupReader, LinesAcrossBufferBoundaries) {
  std::string bytes;
  std::vector<std::string> lines;
  // With its line end a line takes 8 to 11 bytes, 31,890 in all, so the CR LF pairs fall at
  // shifting offsets.
  for (int i = 0; i < 3000; ++i) {
    lines.push_back("name " + std::to_string(i));
    bytes += lines.back() + "\r\n";
  }
  EXPECT_EQ(ReadAll(bytes, 30), lines);
}

using GroupCommandTest = BoardTest;

TEST_F(GroupCommandTest, CreateWritesTypedNamesWithCrLfUntilAnEmptyLine) {
  // The group digit is taken without Enter. Three blanks are a name, not the empty line that ends
  // the input, and the last blank answers the pause.
  vc.Type(
      "2"
      "Ann Lee\r"
      "bob\r"
      "   \r" +
      std::string(45, 'x') +
      "\r"
      "\r"
      " ");
  EXPECT_EQ(Run(CreateGroup), -1);
  // A name is cut to 40 characters in the file, though the screen checked below still shows all 45
  // as typed.
  EXPECT_EQ(ReadFile("QMRLGRP.2"), "Ann Lee\r\nbob\r\n   \r\n" + std::string(40, 'x') + "\r\n");
  std::string seen = vc.Seen();
  EXPECT_NE(seen.find("Enter the Group File You Wish to Create: [1..5]?\n"), std::string::npos);
  EXPECT_NE(seen.find("Enter Each Name You Want to Add to QMRLGRP.2\nFollowed by a Carriage Return <CR>. Press "
                      "<CR> on a\nBlank Line When Finished. . .\n\n1: "),
            std::string::npos);
  EXPECT_NE(seen.find("4: " + std::string(45, 'x') + "\n5:\n\nPress Any Key"), std::string::npos);
}

TEST_F(GroupCommandTest, CreateWithEnterAtOnceLeavesAnEmptyFile) {
  vc.Type("1\r ");
  Run(CreateGroup);
  EXPECT_TRUE(fs::exists("QMRLGRP.1"));
  EXPECT_EQ(fs::file_size("QMRLGRP.1"), 0u);
}

TEST_F(GroupCommandTest, CreateRefusesAnExistingGroupEvenReadOnly) {
  WriteFile("QMRLGRP.2", "Keep\r\n");
  // Read-only, so that a refusal which depended on opening the file for writing would show up
  // here.
  MakeReadOnly("QMRLGRP.2");
  vc.Type("2 ");
  Run(CreateGroup);
  EXPECT_EQ(ReadFile("QMRLGRP.2"), "Keep\r\n");
  EXPECT_NE(vc.Seen().find("QMRLGRP2 Already Exists!\nIf you wish to replace this file, Please Execute\n"
                           "<P>urge Group File List Before Attempting to Create.\n\nPress Any Key"),
            std::string::npos);
}

TEST_F(GroupCommandTest, ListShowsNamesIndentedOrNotFound) {
  // Ctrl-Z hides the rest of the file from the listing as well: Bob is the last name shown.
  WriteFile("QMRLGRP.3", "Ann\r\nBob\x1aHidden\r\n");
  MakeReadOnly("QMRLGRP.3");
  vc.Type("3 ");
  Run(ListGroup);
  EXPECT_EQ(vc.Row(1).substr(0, 19), "Names in Group 3:  ");
  EXPECT_EQ(vc.Line(2), std::string(22, ' ') + "Ann");
  EXPECT_EQ(vc.Line(3), std::string(22, ' ') + "Bob");
  EXPECT_EQ(vc.Line(5), "Press Any Key to Continue. . .");

  // The second run takes its keys from this new console and draws on it, so its text is not mixed
  // with that of the first run.
  VirtualConsole fresh;
  fresh.Type("4 ");
  Run(ListGroup);
  EXPECT_NE(fresh.Seen().find("QMRLGRP.4 Not Found!\n\nPress Any Key"), std::string::npos);
}

TEST_F(GroupCommandTest, ListOfAnEmptyGroupShowsOnlyTheHeading) {
  WriteFile("QMRLGRP.5", "");
  vc.Type("5 ");
  Run(ListGroup);
  EXPECT_EQ(vc.Row(1).substr(0, 19), "Names in Group 5:  ");
  EXPECT_EQ(vc.Line(2), "");
  // The pause stands one blank row below the last name: row 3 with no names, row 5 with two.
  EXPECT_EQ(vc.Line(3), "Press Any Key to Continue. . .");
}

TEST_F(GroupCommandTest, PurgeDeletesWithoutQuestion) {
  WriteFile("QMRLGRP.1", "Ann\r\n");
  // One key for the group and one for the pause; a question in between would take the blank as its
  // answer.
  vc.Type("1 ");
  Run(PurgeGroup);
  EXPECT_FALSE(fs::exists("QMRLGRP.1"));
  vc.Type("4 ");
  Run(PurgeGroup);
  std::string seen = vc.Seen();
  EXPECT_NE(seen.find("QMRLGRP.1 Purged. . .\n\nPress Any Key"), std::string::npos);
  EXPECT_NE(seen.find("QMRLGRP.4 Was Not Found. . .\n\nPress Any Key"), std::string::npos);
}

TEST_F(GroupCommandTest, GroupNumberPromptRepeatsAndTakesAScanCode) {
  WriteFile("QMRLGRP.2", "Ann\r\n");
  vc.Type("06x\r");
  vc.Press(ScanKey(50));  // Alt-M: 0 is refused, then 50 is "2"
  vc.Type(" ");
  Run(ListGroup);
  EXPECT_NE(vc.Seen().find("Names in Group 2:"), std::string::npos);
  // The refused answers are 0, 6, x, Enter and the zero that leads the Alt-M pair.
  EXPECT_EQ(vc.screens.size(), 6u);  // five refused answers, then the pause
}

struct GroupFlagCase {
  const char* what;
  std::string group;  // "-" for no group file
  // In order: group digit, path and Enter, y or n to proceed if the file is missing, y or n for
  // deletion, then a key for the pause. So "1gone.zip\ryY " proceeds with y and gets YES from Y.
  std::string keys;
  // Expected bytes of QMRL.LST: names and path in upper case, names cut to 30, and a blank line in
  // the group giving an entry with an empty name.
  std::string list;
};

TEST_F(GroupCommandTest, AddGroupFlagsOneEntryPerLine) {
  WriteFile("SEND.ZIP", "x");
  const std::string long45(45, 'm');
  const GroupFlagCase cases[] = {
      {"three names", "Ann\r\nbob lee\r\nCid\r\n", "1send.zip\ry ",
       RawEntry("ANN", "SEND.ZIP", "YES") + RawEntry("BOB LEE", "SEND.ZIP", "YES") +
           RawEntry("CID", "SEND.ZIP", "YES")},
      {"blank line and no final line end", "Ann\r\n\r\n" + long45, "1send.zip\rn ",
       RawEntry("ANN", "SEND.ZIP", "NO") + RawEntry("", "SEND.ZIP", "NO") +
           RawEntry(std::string(30, 'M'), "SEND.ZIP", "NO")},
      {"Enter at the file prompt", "Ann\r\n", "1\r ", ""},
      {"missing group", "-", "1 ", ""},
      {"missing file, proceed y", "Ann\r\n", "1gone.zip\ryY ", RawEntry("ANN", "GONE.ZIP", "YES")},
      {"missing file, proceed n", "Ann\r\n", "1gone.zip\rn ", ""},
      {"empty group still asks", "", "1send.zip\ry ", ""},
  };
  for (const GroupFlagCase& c : cases) {
    // Both files go before each case, or entries and names of the case before would count in this
    // one.
    fs::remove("QMRL.LST");
    fs::remove("QMRLGRP.1");
    if (c.group != "-") WriteFile("QMRLGRP.1", c.group);
    VirtualConsole fresh;
    fresh.Type(c.keys);
    EXPECT_EQ(Run(AddGroupFlags), -1) << c.what;
    EXPECT_EQ(ReadFile("QMRL.LST"), c.list) << c.what;
    EXPECT_NE(fresh.screens.back().find("Press Any Key to Continue. . ."), std::string::npos) << c.what;
  }
}

// A group that does not fit: the DOS words, then what the group needs and
// what is free, and not one entry written.
TEST_F(GroupCommandTest, AGroupTooBigForTheListSaysWhatItNeedsAndWhatIsFree) {
  WriteFile("SEND.ZIP", "x");
  std::string names, list;
  for (int i = 0; i < 1000; ++i) names += "User " + std::to_string(i) + "\r\n";
  // 32,767 less these 32,001 leaves 766 places, too few for the 1,000 names.
  for (int i = 0; i < 32001; ++i) list += RawEntry("ANN", "SEND.ZIP", "NO");
  WriteFile("QMRLGRP.5", names);
  WriteFile("QMRL.LST", list);
  vc.Type("5send.zip\rn ");
  Run(AddGroupFlags);
  EXPECT_NE(vc.Seen().find("QMRL.LST Is Full! 32,767 Entries.\n"
                           "Group 5 Needs 1,000 Entries, 766 Are Free. Nothing Written.\n"),
            std::string::npos)
      << vc.Seen();
  // The size is enough to compare, since an added entry would make the list longer.
  EXPECT_EQ(ReadFile("QMRL.LST").size(), list.size());
}

TEST_F(GroupCommandTest, AddGroupFlagsPromptsAndMessages) {
  WriteFile("QMRLGRP.1", "Ann\r\n");
  vc.Type(
      "7"
      "1" +
      std::string(38, 'p') +
      ".z\r"
      "n"
      " ");  // 40 characters: warned as typed
  Run(AddGroupFlags);
  std::string seen = vc.Seen();
  EXPECT_NE(seen.find("What Group Number Do You Wish to Send a File?\nEnter [1..5]\n"
                      "What Group Number Do You Wish to Send a File?\nEnter [1..5]\n"
                      "Enter FULL path of File To Send,\nor <ENTER> to Return to Menu: "),
            std::string::npos);
  EXPECT_NE(seen.find(std::string(38, 'P') + ".Z can't be found.\nDo you wish to proceed anyway? (y/N)"),
            std::string::npos);
  // Answering n to the missing file ends the command before the deletion question.
  EXPECT_EQ(seen.find("Delete File After Sending?"), std::string::npos);
  EXPECT_EQ(vc.bells, 1);

  VirtualConsole missing;
  // No path is typed: a missing group is reported before the file prompt.
  missing.Type("3 ");
  Run(AddGroupFlags);
  EXPECT_NE(missing.Seen().find("QMRLGRP.3 Not Found!\n\nPress Any Key"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(GroupCommandTest, GroupFilesFromAnyEditorListAndFlagTheSameNames) {
  WriteFile("SEND.ZIP", "x");
  const std::string expected_list =
      RawEntry("ANN", "SEND.ZIP", "NO") + RawEntry("BOB LEE", "SEND.ZIP", "NO") + RawEntry("CID", "SEND.ZIP", "NO");
  for (const char* end : {"\r\n", "\r", "\n"}) {
    const std::string e = end;
    WriteFile("QMRLGRP.1", "Ann" + e + "bob lee" + e + "Cid" + e);
    fs::remove("QMRL.LST");
    VirtualConsole fresh;
    // Both commands draw their keys from this one queue: the first line serves ListGroup, the
    // second AddGroupFlags, and k answers each pause.
    fresh.Type(
        "1k"
        "1send.zip\rnk");
    EXPECT_EQ(Run(ListGroup), -1);
    const char* names[] = {"Ann", "bob lee", "Cid"};
    for (int row = 2; row <= 4; ++row) {
      EXPECT_EQ(VirtualConsole::Line(row), std::string(22, ' ') + names[row - 2]) << "line end " << int{e.back()};
    }
    // Three names fill rows 2 to 4; a CR LF read as two line ends would spread them further down.
    EXPECT_EQ(VirtualConsole::Line(5), "") << "line end " << int{e.back()};
    EXPECT_EQ(Run(AddGroupFlags), -1);
    EXPECT_EQ(ReadFile("QMRL.LST"), expected_list) << "line end " << int{e.back()};
  }
}

// A console that runs a check of the test at every key wait.
struct WatchingConsole : VirtualConsole {
  std::function<void()> at_wait;
  std::optional<PcKey> WaitKey() override {
    // The check runs before the key is handed over, so it sees the disk as the command left it
    // after the previous key.
    if (at_wait) at_wait();
    return VirtualConsole::WaitKey();
  }
};

TEST_F(GroupCommandTest, ANameThatDoesNotFitOnTheDiskIsTakenOutBeforeTheReport) {
  fs::create_directory("disk");
  // Mounting needs privileges that an ordinary user often lacks, hence a skip and not a failure.
  if (mount("tmpfs", "disk", "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  fs::current_path("disk");
  const std::string name(40, 'n');  // 42 bytes a line: after 97 lines 22 bytes are left in the page
  WatchingConsole watch;
  bool filled = false;
  // This relies on each name reaching the file before the next key wait. Until 97 lines (4,074
  // bytes) are there, or while the file does not exist, it does nothing.
  watch.at_wait = [&] {
    std::error_code ec;
    const auto size = fs::file_size("QMRLGRP.1", ec);
    if (filled || ec || size < 97 * 42) return;
    std::ofstream out("filler", std::ios::binary);
    const std::string block(512, 'f');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
    }
    filled = true;
  };
  std::string keys = "1";
  // Two names more than fit, so the keys do not run out before the write fails.
  for (int i = 0; i < 99; ++i) keys += name + "\r";
  watch.Type(keys);
  int status = Run(CreateGroup);
  std::string group = ReadFile("QMRLGRP.1");
  // The group is read while the disk is still mounted. Leaving and unmounting come before the
  // ASSERT, which would return early and leave the mount behind.
  fs::current_path(dir_);
  umount2("disk", MNT_DETACH);
  ASSERT_TRUE(filled);
  EXPECT_EQ(status, 101);
  EXPECT_EQ(watch.out.substr(0, 21), "Runtime error 101 at ");
  std::string whole;
  for (int i = 0; i < 97; ++i) whole += name + "\r\n";
  EXPECT_EQ(group, whole);
}

}  // namespace
