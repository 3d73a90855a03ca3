// The modes of the files the program makes, and a list it may not write:
// under every umask the program can still write what it created (V, A, N and
// C, then a second run), a clear keeps the list's mode and owner, and a list
// on a read-only mount or marked read-only is viewed but never changed.
#include <sys/stat.h>
#include <unistd.h>

#include "files_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::Entry;

// Permission bits of a file, or -1 when it is not there.
int ModeOf(const fs::path& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

class FileModes : public BoardSession, public ::testing::WithParamInterface<int> {};
class BoardModes : public BoardSession {};

TEST_P(FileModes, CreatedFilesStayWritableUnderEveryUmask) {
  const int mask = GetParam();
  const int created = (0666 & ~mask) | 0200;  // never read-only to the program itself
  dir.Write("HERE.ZIP", "zip");
  PtyOptions options = Options();
  options.umask = mask;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    PtyProgram p(options);
    ASSERT_TRUE(AtMenu(p));
    const files::Script steps[] = {files::ViewScript(), files::AddScript("alice cooper", "here.zip", "y"),
                                   files::CreateGroupScript(static_cast<char>('0' + run), {"Ann"}),
                                   files::ClearScript("nobody")};
    for (const files::Script& s : steps) {
      ASSERT_TRUE(files::RunSteps(p, s, 0, s.steps.size()));
      ASSERT_TRUE(files::Finished(p, s));
    }
    p.Send("q");
    ASSERT_EQ(p.WaitExit(), 0);
    EXPECT_EQ(ModeOf(dir / "QMRL.LST"), created);
    EXPECT_EQ(ModeOf(dir / "QMRL.BAK"), created);
    EXPECT_EQ(ModeOf(dir / ("QMRLGRP." + std::to_string(run))), created);
    EXPECT_FALSE(fs::exists(dir / "QMRL.NEW"));
  }
  const std::string entry = Entry("ALICE COOPER", "HERE.ZIP", "YES");
  EXPECT_EQ(board::ReadBytes(dir / "QMRL.LST"), entry + entry);
  EXPECT_EQ(board::ReadBytes(dir / "QMRLGRP.2"), "Ann\r\n");
}

std::string MaskName(const ::testing::TestParamInfo<int>& mask) {
  char name[16];
  std::snprintf(name, sizeof name, "Umask%04o", mask.param);
  return name;
}
INSTANTIATE_TEST_SUITE_P(Table, FileModes, ::testing::Values(0022, 0077, 0222, 0277), MaskName);

// The list a clear puts in place is readable by whoever could read the old one.
TEST_F(BoardModes, ClearKeepsTheModeAndOwnerOfTheList) {
  const std::string list = Entry("SYSOP", "A.ZIP", "NO") + Entry("BOB MARLEY", "B.ZIP", "NO");
  dir.Write("QMRL.LST", list);
  ASSERT_EQ(chmod((dir / "QMRL.LST").c_str(), 0640), 0);
  const bool chowned = chown((dir / "QMRL.LST").c_str(), 4321, 4322) == 0;
  PtyOptions options = Options();
  options.umask = 0077;
  PtyProgram p(options);
  ASSERT_TRUE(AtMenu(p));
  const files::Script clear = files::ClearScript("bob marley");
  ASSERT_TRUE(files::RunSteps(p, clear, 0, clear.steps.size()));
  ASSERT_TRUE(files::Finished(p, clear));
  p.Send("q");
  ASSERT_EQ(p.WaitExit(), 0);
  EXPECT_EQ(board::ReadBytes(dir / "QMRL.LST"), Entry("SYSOP", "A.ZIP", "NO"));
  EXPECT_EQ(ModeOf(dir / "QMRL.LST"), 0640);
  if (chowned) {
    struct stat st;
    ASSERT_EQ(stat((dir / "QMRL.LST").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
}

// A list the program may not write, on a read-only mount or marked
// read-only: V only reads and shows it; A and C are refused with the error
// of the case (write-protected, access denied) and change neither the list
// nor its backup.
TEST_F(BoardModes, UnwritableListIsViewedButNotChanged) {
  const std::string list = Entry("SYSOP", "A.ZIP", "NO") + Entry("BOB MARLEY", "B.ZIP", "YES");
  const std::string backup = Entry("OLD", "OLD.ZIP", "NO");
  for (bool on_mount : {false, true}) {  // the mount last: it may be skipped
    SCOPED_TRACE(on_mount ? "read-only mount" : "read-only list");
    files::Tmpfs mount("size=256k");
    if (on_mount && !mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.Reason();
    const fs::path board = on_mount ? mount.path() : dir.path() / "ro";
    board::WriteBytes(board / "QMRL.LST", list);
    board::WriteBytes(board / "QMRL.BAK", backup);
    board::WriteBytes(board / "HERE.ZIP", "zip");
    board::WriteBytes(board / "QMNODE.DAT", board::NodeRecord(dir.path().string() + "/"));
    if (on_mount && !mount.RemountReadOnly()) GTEST_SKIP() << "cannot make the mount read-only";
    if (!on_mount) chmod((board / "QMRL.LST").c_str(), 0444);
    const int refused = on_mount ? 150 : 5;
    PtyOptions options = Options();
    options.cwd = board.string();
    options.env["QMPATH"] = board.string();
    options.stdout_file = (dir / "stdout").string();
    const files::Script changes[] = {files::AddScript("alice cooper", "here.zip", "n"), files::ClearScript("sysop")};
    for (const files::Script& change : changes) {
      PtyProgram p(options);
      ASSERT_TRUE(AtMenu(p));
      p.Send("v");
      ASSERT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
      EXPECT_GE(p.FindRow("Entries: 2"), 0);
      EXPECT_GE(p.FindRow("2) BOB MARLEY"), 0);
      p.Send(" ");
      ASSERT_TRUE(AtMenu(p));
      ASSERT_TRUE(files::RunStepsUntilEnd(p, change));
      EXPECT_EQ(p.WaitExit(), refused);
      ExpectModesRestored(p);
      EXPECT_EQ(board::ReadBytes(dir / "stdout").substr(0, 21),
                "Runtime error " + std::to_string(1000 + refused).substr(1) + " at ");
      EXPECT_EQ(board::ReadBytes(board / "QMRL.LST"), list);
      EXPECT_EQ(board::ReadBytes(board / "QMRL.BAK"), backup);
    }
  }
}

}  // namespace
