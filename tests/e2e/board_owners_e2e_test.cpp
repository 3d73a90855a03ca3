// A board owned by another user (the usual bbs user; here nobody, whose
// group is nogroup), changed by root and by a member of the board's group
// (umask 002, the directory set-group-id as the README sets it up, and
// without it), on both faces: after every change each file of the
// program's own (the list, its backup, the groups, the lock and the
// history) is the board's user's (as root) or in the board's group (as a
// member), never writable by everyone, and the board's user opens each for
// writing; check then has nothing to say about them. And check on a board
// whose files an older run left to others: each named with its mend, the
// history's in one line, the leases this user cannot take in one line.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_board.h"
#include "files_support.h"
#include "other_user.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBoardUid = e2e::kOtherUid;  // the board's user, and its group's number
constexpr int kMemberUid = 65533;          // a sysop in the board's group

struct Runner {
  const char* name;
  int uid;  // -1: root, as the tests run
  std::vector<gid_t> groups;
  int umask;
  bool setgid;  // the board directory gives what is made in it its group
};
void PrintTo(const Runner& r, std::ostream* os) { *os << r.name; }

const Runner kRunners[] = {
    {"Root", -1, {}, 022, false},
    {"GroupMember", kMemberUid, {static_cast<gid_t>(kBoardUid)}, 002, true},
    {"GroupMemberWithoutSetgid", kMemberUid, {static_cast<gid_t>(kBoardUid)}, 002, false},
};

class OwnersOfTheBoard : public cli::Board, public ::testing::WithParamInterface<Runner> {
 protected:
  void SetUp() override {
    if (!e2e::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can run qmparcel as another user";
    cli::Board::SetUp();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) Give(entry.path());
    Give(dir.path());
  }
  // The board's, as its user keeps it: its group may write, and a directory
  // gives what is made in it its group where the runner says so.
  static void Give(const fs::path& path) {
    ASSERT_EQ(chown(path.c_str(), kBoardUid, kBoardUid), 0);
    chmod(path.c_str(), !fs::is_directory(path) ? 0664 : GetParam().setgid ? 02775 : 0775);
  }

  cli::Result Cli(std::vector<std::string> args) const {
    cli::Invocation run;
    run.args = std::move(args);
    run.env = Env();
    run.cwd = dir.path().string();
    run.uid = GetParam().uid;
    run.groups = GetParam().groups;
    run.umask = GetParam().umask;
    return cli::Execute(run);
  }
  PtyOptions Screen() const {
    PtyOptions options = e2e::ScreenOptions(dir.path());
    options.uid = GetParam().uid;
    options.groups = GetParam().groups;
    options.umask = GetParam().umask;
    return options;
  }

  // The program's own files and directories on the board now: everything
  // but the board's node file, its user index and the files to send.
  std::vector<fs::path> OwnPaths() const {
    std::vector<fs::path> paths;
    for (auto it = fs::recursive_directory_iterator(dir.path()); it != fs::recursive_directory_iterator(); ++it) {
      const std::string name = it->path().filename().string();
      if (it.depth() == 0 && (name == "QMNODE.DAT" || name == "QMUSERS.PTR" || name == "FILES")) {
        it.disable_recursion_pending();
        continue;
      }
      paths.push_back(it->path());
    }
    return paths;
  }

  // What is wrong with each of them: its owner, group or mode, or that the
  // board's user cannot open it for writing (a directory: make files in it).
  std::vector<std::string> Trouble() const {
    const std::vector<fs::path> paths = OwnPaths();
    std::vector<std::string> trouble;
    for (const fs::path& path : paths) {
      struct stat st;
      if (lstat(path.c_str(), &st) != 0) continue;
      const unsigned mode = st.st_mode & 0777;
      const bool owner_ok = st.st_uid == static_cast<uid_t>(kBoardUid) ||
                            (GetParam().uid >= 0 && st.st_uid == static_cast<uid_t>(GetParam().uid));
      const unsigned shared = GetParam().uid >= 0 ? 0660u : 0600u;  // a member's files are the group's too
      if (!owner_ok || st.st_gid != static_cast<gid_t>(kBoardUid) || (mode & shared) != shared || (mode & 02) != 0)
        trouble.push_back(path.string() + ": owner " + std::to_string(st.st_uid) + ", group " +
                          std::to_string(st.st_gid) + ", mode " + std::to_string(mode));
    }
    for (size_t at : UnusableByTheBoardsUser(paths))
      trouble.push_back(paths[at].string() + ": the board's user cannot write it");
    return trouble;
  }

  // The paths the board's user cannot open for writing, tried in a child
  // that is that user, by their index.
  static std::vector<size_t> UnusableByTheBoardsUser(const std::vector<fs::path>& paths) {
    int report[2];
    if (pipe(report) != 0) return {0};
    const pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      if (!e2e::BecomeUser(kBoardUid)) _exit(1);
      for (size_t i = 0; i < paths.size(); ++i) {
        const bool dir = fs::is_directory(fs::symlink_status(paths[i]));
        const int fd = dir ? -1 : open(paths[i].c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK);
        const bool usable = dir ? access(paths[i].c_str(), W_OK | X_OK) == 0 : fd >= 0;
        if (fd >= 0) close(fd);
        if (!usable && write(report[1], &i, sizeof i) != sizeof i) _exit(1);
      }
      _exit(0);
    }
    close(report[1]);
    std::vector<size_t> unusable;
    for (size_t i = 0; read(report[0], &i, sizeof i) == sizeof i;) unusable.push_back(i);
    close(report[0]);
    int status = -1;
    waitpid(child, &status, 0);
    if (status != 0) unusable.push_back(0);
    return unusable;
  }

  // The number of the last journal line of a command on the command line.
  int64_t LastChangeOf(const std::string& command) const {
    int64_t number = 0;
    for (const std::vector<std::string>& line : e2e::JournalOf(dir.path()))
      if (line.size() > 4 && line[3] == "cli" && line[4] == command) number = std::stoll(line[1]);
    return number;
  }
};

TEST_P(OwnersOfTheBoard, EveryFileStaysTheBoardsAfterEveryChangeOnBothFaces) {
  const std::vector<std::vector<std::string>> commands = {
      {"add", "sysop", "FILES/NEWS.TXT"},
      {"group", "create", "1", "sysop"},
      {"add", "--group", "1", "FILES/NEWS.TXT"},
      {"clear", "sysop"},
      {"delete-all", "--yes"},
      {"group", "purge", "1"},
      {"restore", "delete-all", "--yes"},
      {"add", "sysop", "FILES/NEWS.TXT"},
  };
  for (std::vector<std::string> args : commands) {
    if (args[0] == "restore") args[1] = std::to_string(LastChangeOf("delete-all"));
    SCOPED_TRACE(args[0] + " " + args[1]);
    const cli::Result r = Cli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Trouble(), std::vector<std::string>{});
  }
  EXPECT_TRUE(dir.Exists("QMRL.BAK") && dir.Exists(".qmparcel/lock") && dir.Exists(".qmparcel/history/pending"));

  PtyProgram p(Screen());
  ASSERT_TRUE(files::Reached(p, "")) << p.ScreenText();
  const files::Script steps[] = {files::AddScript("sysop", "files/news.txt", "n"),
                                 files::CreateGroupScript('2', {"Sysop"}),
                                 files::GroupFlagScript('2', "files/news.txt", "n"),
                                 files::ClearScript("sysop"),
                                 files::DeleteAllScript(),
                                 files::AddScript("sysop", "files/news.txt", "n"),
                                 files::PurgeGroupScript('2')};
  for (const files::Script& step : steps) {
    SCOPED_TRACE("screen " + step.steps[0].keys);
    ASSERT_TRUE(files::RunSteps(p, step, 0, step.steps.size()));
    ASSERT_TRUE(files::Finished(p, step));
    EXPECT_EQ(Trouble(), std::vector<std::string>{});
  }
  p.Send("q");
  EXPECT_EQ(p.WaitExit(), 0);

  // check, as root or the member, finds nothing about the board's user's access.
  const cli::Result checked = Cli({"check"});
  EXPECT_EQ(checked.out.find("not open to the board's user"), std::string::npos) << checked.out;
  EXPECT_EQ(checked.out.find("cannot read and write"), std::string::npos) << checked.out;
}

INSTANTIATE_TEST_SUITE_P(Each, OwnersOfTheBoard, ::testing::ValuesIn(kRunners),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

class OthersFilesOnTheBoard : public cli::Board {
 protected:
  void SetUp() override {
    if (!e2e::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can run qmparcel as another user";
    cli::Board::SetUp();
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path()))
      ASSERT_EQ(chown(entry.path().c_str(), kBoardUid, kBoardUid), 0);
    ASSERT_EQ(chown(dir.path().c_str(), kBoardUid, kBoardUid), 0);
    chmod(dir.path().c_str(), 0775);
  }
  cli::Result Check(int uid, std::vector<gid_t> groups = {}) const {
    cli::Invocation run;
    run.args = {"check"};
    run.env = Env();
    run.cwd = dir.path().string();
    run.uid = uid;
    run.groups = std::move(groups);
    return cli::Execute(run);
  }
  // A file laid as another run left it.
  void Lay(const std::string& name, int uid, int gid, mode_t mode) const {
    dir.Write(name, "");
    ASSERT_EQ(chown((dir / name).c_str(), uid, gid), 0);
    chmod((dir / name).c_str(), mode);
  }
};

// As root: root's own list (an older run's), a member's group file in the
// member's own group, and the lock and journal root's: each file the board's
// user cannot write is named with the command that mends it.
TEST_F(OthersFilesOnTheBoard, CheckNamesEveryFileTheBoardsUserCannotWriteWithItsMend) {
  Lay("QMRL.LST", 0, 0, 0644);
  Lay("QMRLGRP.1", kMemberUid, kMemberUid, 0644);
  Lay("QMRLGRP.2", kBoardUid, kBoardUid, 0444);  // read-only: the sysop's choice, not told here
  fs::create_directories(dir / ".qmparcel/history");
  Lay(".qmparcel/lock", 0, 0, 0644);
  Lay(".qmparcel/history/journal", 0, 0, 0644);
  const std::string board = dir.path().string();
  const cli::Result r = Check(-1);
  EXPECT_EQ(r.status, 1);
  const std::string user = "is not open to the board's user nobody for reading and writing (";
  const std::string fails = "): the board's programs, which run as nobody, get error 5 on it; ";
  EXPECT_EQ(r.out, board + "/QMRL.LST " + user + "owner root, group root, mode 0644" + fails + "chgrp nogroup " +
                       board + "/QMRL.LST && chmod g+rw " + board + "/QMRL.LST; chmod g+s " + board +
                       " gives the files made there its group\n" + board + "/QMRLGRP.1 " + user +
                       "owner #65533, group #65533, mode 0644" + fails + "chgrp nogroup " + board +
                       "/QMRLGRP.1 && chmod g+rw " + board + "/QMRLGRP.1; chmod g+s " + board +
                       " gives the files made there its group\n" + board +
                       "/.qmparcel (the board lock and the history) holds 4 files and directories that the "
                       "board's user nobody cannot read and write, made by root (4); the first is " +
                       board +
                       "/.qmparcel (owner root, group root, mode 0755): that user's changes are refused or go "
                       "unrecorded; chown -R nobody:nogroup " +
                       board + "/.qmparcel (as root)\n" + "history: " + board +
                       "/.qmparcel/history, 0 snapshots of 0.0 KiB in all\n");
}

// As a member of the board's group, on files the board's user made: they
// cannot be leased by this user, told once for all of them with the fix.
TEST_F(OthersFilesOnTheBoard, LeasesThisUserCannotTakeAreOneLine) {
  for (const char* name : {"QMRL.LST", "QMRLGRP.1", "QMRLGRP.3"}) Lay(name, kBoardUid, kBoardUid, 0664);
  for (const char* name : {"QMNODE.DAT", "QMUSERS.PTR"}) chmod((dir / name).c_str(), 0664);
  dir.Write("QMRLGRP.1", "sysop\r\n");
  dir.Write("QMRLGRP.3", "sysop\r\n");
  const cli::Result r = Check(kMemberUid, {static_cast<gid_t>(kBoardUid)});
  EXPECT_EQ(r.out,
            "QMRL.LST, QMRLGRP.1, QMRLGRP.3 cannot be leased by this user, who does not own them: a change "
            "does not wait for a DOS program that has them open, so one that rewrites a file as it closes it "
            "can drop what was added meanwhile; run qmparcel as their owner (sudo -u nobody -i) or as root\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Check(kBoardUid).out, "") << "the board's own user leases them";
}

}  // namespace
