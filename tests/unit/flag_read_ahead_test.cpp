// The flag list's read-ahead: lists longer than one block read whole and in
// order, a write or seek after reading lands at the reader's place, and a
// partial entry at the end still fails as one short read.
#include "board_test_fixture.h"
#include "screen/flag_commands.h"
#include "core/flag_list.h"
#include "console/screen_board.h"

namespace {

using FlagReadAheadTest = BoardTest;

std::string Numbered(int i) { return RawEntry("U" + std::to_string(i % 3), "F" + std::to_string(i), "NO"); }

TEST_F(FlagReadAheadTest, ClearOverSeveralBlocksKeepsEveryOtherEntryInOrder) {
  std::string list, kept;
  for (int i = 0; i < 1300; ++i) {
    list += Numbered(i);
    if (i % 3 != 1) kept += Numbered(i);
  }
  WriteFile("QMRL.LST", list + "tail");
  vc.Type("u1\r");
  EXPECT_EQ(Run(ClearUserFlags), -1);
  EXPECT_EQ(ReadFile("QMRL.LST"), kept);
  EXPECT_EQ(ReadFile("QMRL.BAK"), list + "tail");
}

TEST_F(FlagReadAheadTest, WriteAndSeekAfterReadingLandAtTheReadersPlace) {
  WriteFile("QMRL.LST", Numbered(0) + Numbered(1) + Numbered(2));
  OpenFlagList(ScreenBoard());
  ReadFlag();
  EXPECT_EQ(FlagRec.FileToSend, "F0");
  FillFlag("NEW", "G", 'y');
  WriteFlag(FlagList);  // over entry 1, not after what was read ahead
  ReadFlag();
  EXPECT_EQ(FlagRec.FileToSend, "F2");
  SeekFlag(0);
  ReadFlag();
  EXPECT_EQ(FlagRec.FileToSend, "F0");
  CloseFlagList();
  EXPECT_EQ(ReadFile("QMRL.LST"), Numbered(0) + RawEntry("NEW", "G", "YES") + Numbered(2));
}

TEST_F(FlagReadAheadTest, ReadingIntoAPartialEntryEndsWithError100OnTheList) {
  WriteFile("QMRL.LST", Numbered(0) + "partial");
  OpenFlagList(ScreenBoard());
  ReadFlag();
  EXPECT_EQ(FlagRec.FileToSend, "F0");
  try {
    ReadFlag();
    ADD_FAILURE() << "a read into the partial entry succeeded";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 100);
  }
  EXPECT_EQ(vc.out.substr(0, 21), "Runtime error 100 at ");
  EXPECT_NE(vc.err.find("could not read QMRL.LST"), std::string::npos) << vc.err;
}

}  // namespace
