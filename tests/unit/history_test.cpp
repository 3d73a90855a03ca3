// The history's parts on their own: the journal line's format both ways, a
// change that a run left half recorded settled by what the file shows, and a
// history that cannot be written told once per run.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "board_test_fixture.h"
#include "common/board_lock_file.h"
#include "core/board_change.h"
#include "core/history.h"
#include "core/journal_line.h"
#include "core/restore.h"
#include "platform/identity.h"
#include "test_board.h"

namespace {

JournalLine Line(std::string change, SnapshotMark mark = SnapshotMark::None) {
  return JournalLine{"2026-12-23T10:15:02Z", 7, "sysop", "cli", "clear", "QMRL.LST", std::move(change), mark};
}

TEST(JournalLineTest, EveryByteComesBackAndNoneReachesTheFileRaw) {
  const struct {
    std::string change;
    SnapshotMark mark;
    std::string written;  // the change field as the journal holds it
  } cases[] = {
      {"removed 3 entries of BOB", SnapshotMark::Stored, "removed 3 entries of BOB; snapshot stored"},
      {"a tab\there, a line end\nthere", SnapshotMark::None, "a tab\\x09here, a line end\\x0Athere"},
      {"CAF\x82 and \x1B[2J", SnapshotMark::Pruned, "CAF\\x82 and \\x1B[2J; snapshot pruned"},
      {"C:\\FILES\\NEWS.ZIP and the text \\x41", SnapshotMark::NoFileBefore,
       "C:\\FILES\\NEWS.ZIP and the text \\x41; no file before"},
  };
  for (const auto& c : cases) {
    const std::string text = FormatJournalLine(Line(c.change, c.mark));
    EXPECT_EQ(text, "2026-12-23T10:15:02Z\t7\tsysop\tcli\tclear\tQMRL.LST\t" + c.written + "\n");
    const std::optional<JournalLine> back = ParseJournalLine(std::string_view(text).substr(0, text.size() - 1));
    ASSERT_TRUE(back) << c.written;
    EXPECT_EQ(back->change, c.change);
    EXPECT_EQ(back->mark, c.mark);
    EXPECT_EQ(back->number, 7);
  }
}

TEST(JournalLineTest, WhatIsNoJournalLineIsRefused) {
  for (const std::string text : {"", "my own note", "2026-12-23T10:15:02Z\t7\tsysop\tcli\tclear\tQMRL.LST",
                                 "2026-12-23T10:15:02Z\t7\tsysop\tcli\tclear\tQMRL.LST\tx\ty",
                                 "2026-12-23T10:15:02Z\t0\tsysop\tcli\tclear\tQMRL.LST\tx",
                                 "2026-12-23T10:15:02Z\t-7\tsysop\tcli\tclear\tQMRL.LST\tx",
                                 "2026-12-23T10:15:02Z\t7a\tsysop\tcli\tclear\tQMRL.LST\tx",
                                 "2026-12-23T10:15:02Z\t7\tsysop\tdos\tclear\tQMRL.LST\tx",
                                 "2026-12-23 10:15:02\t7\tsysop\tcli\tclear\tQMRL.LST\tx"})
    EXPECT_FALSE(ParseJournalLine(text)) << text;
}

TEST(JournalLineTest, PruningOverwritesTheMarkWordForWord) {
  std::string text = FormatJournalLine(Line("deleted, 3 entries", SnapshotMark::Stored));
  text.pop_back();
  const size_t at = StoredWordAt(text);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, kPrunedWord.size(), kPrunedWord);
  EXPECT_EQ(ParseJournalLine(text)->mark, SnapshotMark::Pruned);
  EXPECT_EQ(StoredWordAt(text), std::string::npos);
}

// A change begun and never finished, as a run that ended in the middle
// leaves it: the record and the snapshot are on disk, no line yet.
class PendingHistory : public BoardTest {
 protected:
  // The board's lock file is there, as every change makes it before anything else.
  void SetUp() override {
    BoardTest::SetUp();
    close(lockfile::Hold(dir_));
  }
  // In a child process that ends at once after the beginning.
  void Begin(ChangeKind kind, const char* file) {
    const pid_t child = fork();
    if (child == 0) {
      auto* begun = new ChangeRecord(test.board);
      begun->Keep(kind, file, nullptr, fs::exists(file) ? static_cast<int64_t>(fs::file_size(file)) : -1, "the words");
      _exit(0);
    }
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
  }
  std::string Journal() const { return ReadFile(".qmparcel/history/journal"); }
  bool Has(const char* name) const { return fs::exists(dir_ / ".qmparcel/history" / name); }
  // A change under way is recorded; a line end alone says none is.
  bool Pending() const { return ReadFile(".qmparcel/history/pending").size() > 1; }
  TestBoard test;
};

TEST_F(PendingHistory, AChangeNotMadeLeavesNothing) {
  WriteFile("QMRL.LST", RawEntry("BOB MARLEY", "A.ZIP", "NO"));
  Begin(ChangeKind::DeleteAll, "QMRL.LST");
  ASSERT_TRUE(Pending());
  ASSERT_TRUE(Has("000001.LST"));
  EXPECT_TRUE(WaitForOtherCopies(test.board).ok());
  EXPECT_FALSE(Pending());
  EXPECT_FALSE(Has("000001.LST"));
  EXPECT_EQ(Journal(), "");
}

TEST_F(PendingHistory, AChangeMadeGetsItsLineOnceAtTheNextLock) {
  const std::string list = RawEntry("BOB MARLEY", "A.ZIP", "NO");
  WriteFile("QMRL.LST", list);
  Begin(ChangeKind::DeleteAll, "QMRL.LST");
  fs::remove("QMRL.LST");
  EXPECT_TRUE(WaitForOtherCopies(test.board).ok());  // taking the lock settles it
  EXPECT_FALSE(Pending());
  EXPECT_EQ(ReadFile(".qmparcel/history/000001.LST"), list);
  const std::optional<JournalLine> line = ParseJournalLine(Journal().substr(0, Journal().size() - 1));
  ASSERT_TRUE(line) << Journal();
  EXPECT_EQ(line->number, 1);
  EXPECT_EQ(line->command, "D");
  EXPECT_EQ(line->mark, SnapshotMark::Stored);
  EXPECT_TRUE(WaitForOtherCopies(test.board).ok());
  const std::string journal = Journal();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), '\n'), 1);
}

TEST_F(PendingHistory, ARecordCutShortIsOfAChangeThatNeverBegan) {
  WriteFile("QMRL.LST", "");
  WriteFile(".qmparcel/history/pending", "2026-12-23T10:15:02Z\t1\tsysop\tcli\tdel");
  EXPECT_TRUE(WaitForOtherCopies(test.board).ok());
  EXPECT_FALSE(Pending());
  EXPECT_EQ(Journal(), "");
}

// A restore puts its copy in place in one rename: one that stopped before
// it changed nothing, and leaves nothing of itself behind.
TEST_F(PendingHistory, ARestoreStoppedBeforeItsRenameLeavesNothing) {
  WriteFile("QMRL.LST", RawEntry("NOW", "A.ZIP", "NO"));
  Begin(ChangeKind::Restore, "QMRL.LST");
  WriteFile(".qmparcel/history/restore.new", RawEntry("BEFORE", "A.ZIP", "NO"));
  EXPECT_TRUE(WaitForOtherCopies(test.board).ok());
  EXPECT_EQ(ReadFile("QMRL.LST"), RawEntry("NOW", "A.ZIP", "NO"));
  EXPECT_FALSE(Has("restore.new"));
  EXPECT_FALSE(Has("000001.LST"));
  EXPECT_EQ(Journal(), "");
}

TEST_F(PendingHistory, AHistoryThatCannotBeWrittenIsToldOncePerRun) {
  WriteFile(".qmparcel/history", "not a directory");
  ChangeRecord(test.board).Added(ChangeKind::Add, "QMRL.LST", "added 1 entry");
  WriteFile("QMRL.LST", "");
  EXPECT_FALSE(ChangeRecord(test.board).Keep(ChangeKind::DeleteAll, "QMRL.LST", nullptr, 0, "deleted"));
  ASSERT_EQ(test.heard.unrecorded.size(), 1u);
  EXPECT_EQ(test.heard.unrecorded[0],
            "could not write the history in .qmparcel/history: .qmparcel/history in the "
            "board directory is a regular file, not a directory; the change is made all "
            "the same, without its record");
}

// A restore that takes back a restore which put a purged group back where
// none was removes the group again: when its own record fails at any
// operation, the group is still there (nothing could take the removal
// back), or the removal is recorded.
TEST_F(PendingHistory, ARestoreWhoseRecordFailsRemovesNothingUnrecorded) {
  int64_t size = 0;
  for (int n = 1;; ++n) {
    fs::remove_all(dir_ / ".qmparcel/history");
    WriteFile("QMRLGRP.3", "SYSOP\r\n");
    RestoreDone done;
    ASSERT_EQ(Purge(test.board, '3'), 0);            // change 1
    ASSERT_TRUE(Restore(test.board, 1, done).ok());  // change 2: the group back where none was
    ASSERT_EQ(done.number, 2);
    dos::InjectFault(n, dos::kGeneralFailure);
    done = RestoreDone{};
    (void)Restore(test.board, 2, done);
    // The fault is still one operation away when the restore did fewer than n.
    const bool past_the_end = dos::FindFileSize("NO-SUCH.FIL", size) == dos::kGeneralFailure;
    dos::InjectFault(0, 0);
    test.board.history_told = false;  // each run is told of the history's failure afresh
    if (done.number == 0) {
      EXPECT_TRUE(fs::exists("QMRLGRP.3")) << "fault at operation " << n;
    }
    if (past_the_end) {
      EXPECT_FALSE(fs::exists("QMRLGRP.3")) << "the run without a fault removes the group";
      break;
    }
  }
}

// The journal's user is the passwd file's name for the real user (this test
// program, unlike the static one, may ask the C library's name service).
TEST(JournalUserTest, IsThePasswdNameOfTheRealUser) {
  const passwd* entry = getpwuid(getuid());
  if (entry == nullptr) GTEST_SKIP() << "the real user has no passwd entry here";
  EXPECT_EQ(LoginName(), entry->pw_name);
}

}  // namespace
