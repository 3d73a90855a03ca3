// Text the operator brings from elsewhere: group files saved by Linux editors
// (bare LF line ends) or old Macintosh ones (bare CR) read as the same names
// as CR LF files through L and G; a file to send longer than the list's slot
// is always warned about, under the whole name typed.
#include "files_support.h"

namespace {

using e2e::Entry;

class GroupText : public BoardSession {
 protected:
  void SetUp() override {
    BoardSession::SetUp();
    dir.Write("HERE.ZIP", "zip");
  }
};

TEST_F(GroupText, LineEndsOfEveryKindGiveTheSameNames) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> names;
  };
  const std::vector<Row> rows = {
      {"CR LF", "Ann Lee\r\nBo\r\n", {"Ann Lee", "Bo"}},
      {"LF", "Ann Lee\nBo\n", {"Ann Lee", "Bo"}},
      {"CR", "Ann Lee\rBo\r", {"Ann Lee", "Bo"}},
      {"all three, no final line end", "Ann Lee\nBo\r\nCy\rDee", {"Ann Lee", "Bo", "Cy", "Dee"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dir.Write("QMRL.LST", "");
    dir.Write("QMRLGRP.1", row.bytes);
    PtyProgram p(Options());
    ASSERT_TRUE(AtMenu(p));
    p.Send("l1");
    ASSERT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
    const int first = p.FindRow("Names in Group 1: ") + 1;
    ASSERT_GT(first, 0);
    std::string want;
    for (size_t i = 0; i < row.names.size(); ++i) {
      EXPECT_EQ(p.RowText(first + static_cast<int>(i)),
                std::string(22, ' ') + row.names[i] + std::string(58 - row.names[i].size(), ' '));
      want += Entry(files::Upper(row.names[i]), "HERE.ZIP", "NO");
    }
    EXPECT_EQ(p.RowText(first + static_cast<int>(row.names.size())), std::string(80, ' '));
    p.Send(" ");
    const files::Script flag = files::GroupFlagScript('1', "here.zip", "n");
    ASSERT_TRUE(files::RunSteps(p, flag, 0, flag.steps.size()));
    ASSERT_TRUE(files::Finished(p, flag));
    p.Send("q");
    EXPECT_EQ(p.WaitExit(), 0);
    EXPECT_EQ(board::ReadBytes(dir / "QMRL.LST"), want);
  }
}

// A 36-character file to send: the list keeps its first 35, which may name
// another file or none, so A and G always warn, showing the whole typed
// name, whichever file exists; going on stores the first 35.
TEST_F(GroupText, LongFileToSendIsAlwaysWarnedAboutAsTyped) {
  const std::string kept = "FILES\\ABCDEFGHIJKLMNOPQRSTUVWXYZ012";    // 35 characters
  const std::string typed = "files\\abcdefghijklmnopqrstuvwxyz0123";  // 36, folded when stored
  const std::string proceed = "Do you wish to proceed anyway? (y/N) ";
  const files::Script flag_group = {{{"", "g"},
                                     {"Enter [1..5] ", "1"},
                                     {"or <ENTER> to Return to Menu: ", typed + "\r"},
                                     {proceed, "y"},
                                     {"Delete File After Sending? [y/N] ", "y"}},
                                    "Press Any Key to Continue. . ."};
  struct Row {
    const char* name;
    std::string on_disk;
    files::Script script;
  };
  const std::vector<Row> rows = {
      {"A, only the kept name's file exists", "FILES/ABCDEFGHIJKLMNOPQRSTUVWXYZ012",
       files::AddScript("alice cooper", typed, "y", true)},
      {"A, only the typed name's file exists", "FILES/ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
       files::AddScript("alice cooper", typed, "y", true)},
      {"G, only the kept name's file exists", "FILES/ABCDEFGHIJKLMNOPQRSTUVWXYZ012", flag_group},
  };
  dir.Write("QMRLGRP.1", "Alice Cooper\r\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(dir / "FILES");
    dir.Write(row.on_disk, "data");
    dir.Write("QMRL.LST", "");
    PtyProgram p(Options());
    ASSERT_TRUE(AtMenu(p));
    ASSERT_TRUE(files::RunSteps(p, row.script, 0, row.script.steps.size() - 1));
    ASSERT_TRUE(Shows(p, proceed));
    EXPECT_GE(p.FindRow(files::Upper(typed) + " can't be found."), 0) << p.ScreenText();
    ASSERT_TRUE(files::RunSteps(p, row.script, row.script.steps.size() - 1, row.script.steps.size()));
    ASSERT_TRUE(files::Finished(p, row.script));
    p.Send("q");
    EXPECT_EQ(p.WaitExit(), 0);
    EXPECT_EQ(board::ReadBytes(dir / "QMRL.LST"), Entry("ALICE COOPER", kept, "YES"));
  }
}

}  // namespace
