// A disk that fills up under the program: a small tmpfs full during C keeps
// the list and its old backup; full during N keeps the group to its last
// complete line, so a cut name is never read as another user's; a file-size
// limit during G is a full disk (error 101), not a killed program with a raw
// terminal, and leaves only whole entries before the cut one.
#include <sys/statvfs.h>

#include "files_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::Entry;

// Fill the file system at where until only pages_left pages of it are free.
void FillLeaving(const fs::path& where, long pages_left) {
  struct statvfs vfs;
  ASSERT_EQ(statvfs(where.c_str(), &vfs), 0);
  const long spare = static_cast<long>(vfs.f_bavail) - pages_left;
  ASSERT_GE(spare, 0) << "the mount is too small";
  board::WriteBytes(where / "FILLER", std::string(static_cast<size_t>(spare) * vfs.f_bsize, 'x'));
  ASSERT_EQ(statvfs(where.c_str(), &vfs), 0);
  ASSERT_EQ(static_cast<long>(vfs.f_bavail), pages_left);
}

class FullDisk : public BoardSession {
 protected:
  // A board on the mount: its node file, naming the user index beside the
  // test's board. Laid before the disk is filled.
  void PlaceBoard(const files::Tmpfs& mount) const {
    board::WriteBytes(mount.path() / "QMNODE.DAT", board::NodeRecord(dir.path().string() + "/"));
  }
  // The program on that board, its reports kept apart.
  PtyOptions On(const files::Tmpfs& mount) const {
    PtyOptions options = Options();
    options.cwd = mount.path().string();
    options.env["QMPATH"] = mount.path().string();
    options.stdout_file = (dir / "stdout").string();
    options.stderr_file = (dir / "stderr").string();
    return options;
  }
  std::string Report() const { return board::ReadBytes(dir / "stdout").substr(0, 21); }
};

TEST_F(FullDisk, DuringAClearTheListAndItsBackupStay) {
  files::Tmpfs mount("size=64k");
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.Reason();
  PlaceBoard(mount);
  std::string list;
  for (int i = 0; i < 423; ++i) list += Entry("USER " + std::to_string(i), "F" + std::to_string(i) + ".ZIP", "NO");
  const std::string backup = Entry("OLD", "OLD.ZIP", "NO");
  board::WriteBytes(mount.path() / "QMRL.LST", list);
  board::WriteBytes(mount.path() / "QMRL.BAK", backup);
  FillLeaving(mount.path(), 2);  // the copy of the list needs 8 pages
  {
    PtyProgram p(On(mount));
    ASSERT_TRUE(AtMenu(p));
    const files::Script clear = files::ClearScript("nobody");
    ASSERT_TRUE(files::RunSteps(p, clear, 0, clear.steps.size()));
    EXPECT_EQ(p.WaitExit(), 101);
    ExpectModesRestored(p);
  }
  EXPECT_EQ(Report(), "Runtime error 101 at ");
  EXPECT_EQ(board::ReadBytes(mount.path() / "QMRL.LST"), list);
  EXPECT_EQ(board::ReadBytes(mount.path() / "QMRL.BAK"), backup);
  // The next run, still on the full disk, starts from the list as it was.
  PtyProgram p(On(mount));
  ASSERT_TRUE(AtMenu(p));
  p.Send("q");
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_EQ(board::ReadBytes(mount.path() / "QMRL.LST"), list);
  EXPECT_EQ(board::ReadBytes(mount.path() / "QMRL.BAK"), backup);
  EXPECT_FALSE(fs::exists(mount.path() / "QMRL.NEW"));
}

TEST_F(FullDisk, DuringAGroupCreationTheLastCompleteLineStays) {
  files::Tmpfs mount("size=64k");
  if (!mount.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.Reason();
  PlaceBoard(mount);
  FillLeaving(mount.path(), 1);
  // Lines of 42 bytes: 97 fit in the one free page of 4,096 bytes, the 98th is cut.
  std::vector<std::string> names;
  std::string whole;
  for (int i = 1; i <= 98; ++i) {
    std::string name = "Member " + std::to_string(i) + " ";
    name += std::string(40 - name.size(), 'x');
    names.push_back(name);
    if (i <= 97) whole += name + "\r\n";
  }
  {
    PtyOptions options = On(mount);
    options.env["QMPARCEL_HISTORY"] = "off";  // its journal would take the one free page
    PtyProgram p(options);
    ASSERT_TRUE(AtMenu(p));
    const files::Script create = files::CreateGroupScript('1', names);
    ASSERT_TRUE(files::RunSteps(p, create, 0, 2 + names.size()));
    EXPECT_EQ(p.WaitExit(), 101);
    ExpectModesRestored(p);
  }
  EXPECT_EQ(Report(), "Runtime error 101 at ");
  const std::string group = board::ReadBytes(mount.path() / "QMRLGRP.1");
  EXPECT_TRUE(group == whole) << "the group holds " << group.size() << " bytes, ending \""
                              << group.substr(group.size() - std::min<size_t>(group.size(), 20)) << "\"";
}

// A file-size limit cutting the list at a record's end and inside a record,
// during G and during A (a list of 140 entries before it).
TEST_F(FullDisk, FileSizeLimitIsAFullDisk) {
  std::string group, entries;
  for (int i = 0; i < 200; ++i) {
    group += "Member " + std::to_string(i) + "\r\n";
    entries += Entry("MEMBER " + std::to_string(i), "HERE.ZIP", "NO");
  }
  struct Row {
    const char* name;
    long limit;
    size_t entries_before;
    files::Script script;
  };
  const std::vector<Row> rows = {
      {"G, limit at an entry's end", 140L * 71, 0, files::GroupFlagScript('1', "here.zip", "n")},
      {"G, limit inside an entry", 140L * 71 + 60, 0, files::GroupFlagScript('1', "here.zip", "n")},
      {"A, limit inside its entry", 140L * 71 + 60, 140, files::AddScript("sysop", "here.zip", "n")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string before = entries.substr(0, row.entries_before * 71);
    dir.Write("QMRL.LST", before);
    dir.Write("QMRLGRP.1", group);
    dir.Write("HERE.ZIP", "zip");
    PtyOptions options = Options();
    options.stdout_file = (dir / "stdout").string();
    options.file_size_limit = row.limit;
    {
      PtyProgram p(options);
      ASSERT_TRUE(AtMenu(p));
      ASSERT_TRUE(files::RunSteps(p, row.script, 0, row.script.steps.size()));
      EXPECT_EQ(p.WaitExit(), 101);
      EXPECT_FALSE(p.EndedBySignal());
      ExpectModesRestored(p);
    }
    EXPECT_EQ(board::ReadBytes(dir / "stdout").substr(0, 21), "Runtime error 101 at ");
    // The whole entries written before the limit, then at most the start of the next.
    const std::string lst = board::ReadBytes(dir / "QMRL.LST");
    const std::string next = row.entries_before > 0 ? Entry("SYSOP", "HERE.ZIP", "NO") : entries.substr(140 * 71, 71);
    ASSERT_GE(lst.size(), 140u * 71);
    EXPECT_LT(lst.size(), 141u * 71);
    EXPECT_EQ(entries.compare(0, 140 * 71, lst, 0, 140 * 71), 0);
    EXPECT_EQ(next.compare(0, lst.size() - 140 * 71, lst, 140 * 71), 0) << "the cut entry is not the next one's start";
  }
}

}  // namespace
