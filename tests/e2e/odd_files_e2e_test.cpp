// Something other than a plain file where the program keeps its own files: a
// link out of the board, a dangling link, a FIFO with a writer, a device, a
// directory, in place of the list, its backup, its scratch copy or a group
// file, through every command that touches that file. The command is refused
// (or, for a stale scratch copy, the odd entry is cleared away), nothing
// outside the board changes, the odd file stays as it was, the other list
// files keep their bytes, the operator is told which file it was, and nothing
// hangs: every wait is bounded.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include "files_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::Entry;
using files::Script;

enum class Kind { LinkOutside, DanglingLink, FifoWithWriter, LinkToDevZero, CharDevice, Directory };

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::LinkOutside: return "LinkOutside";
    case Kind::DanglingLink: return "DanglingLink";
    case Kind::FifoWithWriter: return "FifoWithWriter";
    case Kind::LinkToDevZero: return "LinkToDevZero";
    case Kind::CharDevice: return "CharDevice";
    default: return "Directory";
  }
}

// A program file and one command that touches it.
struct Use {
  const char* file;
  char command;
};

struct Case {
  Kind kind;
  Use use;
};

const std::string kList = Entry("SYSOP", "FILES\\OLD1.ZIP", "NO") + Entry("BOB MARLEY", "FILES\\OLD2.ZIP", "YES");
const std::string kBackup = Entry("OLD", "OLD.ZIP", "NO");
// What the file outside holds: two entries, so a list read through the link would show.
const std::string kOutside = Entry("ROOT", "ETC.ZIP", "NO") + Entry("MALLORY", "EVIL.ZIP", "YES");

Script ScriptFor(char command) {
  switch (command) {
    case 'V': return files::ViewScript();
    case 'A': return files::AddScript("alice cooper", "here.zip", "y");
    case 'G': return files::GroupFlagScript('1', "here.zip", "y");
    case 'C': return files::ClearScript("bob marley");
    case 'D': return files::DeleteAllScript();
    case 'L':
      return {{{"", "l"}, {"Enter the Group File You Wish to List: [1..5]? ", "1"}}, "Press Any Key to Continue. . ."};
    case 'N': return files::CreateGroupScript('1', {"Ann"});
    default: return files::PurgeGroupScript('1');
  }
}

// Every name in a directory with its bytes and mode, to see that nothing changed.
std::map<std::string, std::pair<std::string, unsigned>> Snapshot(const fs::path& where) {
  std::map<std::string, std::pair<std::string, unsigned>> all;
  for (const auto& entry : fs::recursive_directory_iterator(where)) {
    struct stat st;
    lstat(entry.path().c_str(), &st);
    all[entry.path().string()] = {S_ISREG(st.st_mode) ? board::ReadBytes(entry.path()) : "", st.st_mode};
  }
  return all;
}

// How the odd file stands, to see that it is still what the test put there.
std::string Describe(const fs::path& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "absent";
  if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(path).string();
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISCHR(st.st_mode)) return "char device";
  if (S_ISDIR(st.st_mode)) return "directory holding " + board::ReadBytes(path / "KEEP");
  return "regular file";
}

class OddFile : public BoardSession, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    BoardSession::SetUp();
    dir.Write("QMRL.LST", kList);
    dir.Write("QMRL.BAK", kBackup);
    dir.Write("QMRLGRP.1", "Carol King\r\n");
    dir.Write("HERE.ZIP", "zip");
    outside.Write("TARGET", kOutside);
  }
  void TearDown() override {
    if (writer_ >= 0) close(writer_);
  }

  // Put the odd file in place; false when this system does not allow it.
  bool Place(Kind kind, const fs::path& at) {
    fs::remove(at);
    switch (kind) {
      case Kind::LinkOutside: fs::create_symlink(outside / "TARGET", at); return true;
      case Kind::DanglingLink: fs::create_symlink(outside / "NOWHERE", at); return true;
      case Kind::LinkToDevZero: fs::create_symlink("/dev/zero", at); return true;
      case Kind::CharDevice: return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
      case Kind::Directory:
        fs::create_directory(at);
        board::WriteBytes(at / "KEEP", "kept");
        return true;
      case Kind::FifoWithWriter:
        if (mkfifo(at.c_str(), 0666) != 0) return false;
        writer_ = open(at.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return writer_ >= 0 && write(writer_, "Pipe Name\r\n", 11) == 11;
    }
    return false;
  }

  // Run the command as far as the program lets it: each step's prompt, an
  // early pause (answered), or the end of the program; never longer than the
  // bounded waits. The exit status after Q, or the program's own status.
  int Run(PtyProgram& p, const Script& s) {
    const std::string pause = "Press Any Key to Continue. . .";
    for (const files::Step& step : s.steps) {
      bool seen = false;
      EXPECT_TRUE(p.WaitUntil([&] {
        seen =
            step.wait.empty() ? static_cast<bool>(files::Reached(p, "", milliseconds{0})) : p.FindRow(step.wait) >= 0;
        return seen || p.FindRow(pause) >= 0 || !p.Running();
      })) << "the program hangs";
      if (!seen) break;
      p.Send(step.keys);
    }
    EXPECT_TRUE(p.WaitUntil([&] {
      return files::Reached(p, "", milliseconds{0}) || p.FindRow(pause) >= 0 || !p.Running();
    })) << "the program hangs";
    if (p.FindRow(pause) >= 0 && p.Running()) {
      p.Send(" ");
      EXPECT_TRUE(p.WaitUntil([&] { return files::Reached(p, "", milliseconds{0}) || !p.Running(); }));
    }
    if (p.Running()) p.Send("q");
    return p.WaitExit();
  }

  TestDir outside;
  int writer_ = -1;
};

TEST_P(OddFile, IsRefusedAndNothingOutsideChanges) {
  const Case& c = GetParam();
  const fs::path at = dir / c.use.file;
  // Read before the odd file is placed: reading a FIFO or a device could block or never end.
  const auto list_before = files::Contents(dir / "QMRL.LST"), backup_before = files::Contents(dir / "QMRL.BAK");
  if (!Place(c.kind, at)) GTEST_SKIP() << "cannot make a " << KindName(c.kind) << " here: " << std::strerror(errno);
  const std::string placed = Describe(at);
  const auto outside_before = Snapshot(outside.path());
  PtyOptions options = Options();
  options.stdout_file = (outside / "stdout").string();
  options.stderr_file = (outside / "stderr").string();
  int status = -1;
  {
    PtyProgram p(options);
    status = Run(p, ScriptFor(c.use.command));
  }
  const std::string said = board::ReadBytes(outside / "stderr");
  std::printf("[ outcome  ] status %d; %s", status, said.empty() ? "nothing said\n" : said.c_str());
  fs::remove(outside / "stdout");
  fs::remove(outside / "stderr");
  EXPECT_TRUE(Snapshot(outside.path()) == outside_before) << "something outside the board changed";
  EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "NOWHERE"))) << "the dangling link was followed";
  EXPECT_TRUE(status == 0 || status == 5) << "exit status " << status;
  const bool scratch = std::string(c.use.file) == "QMRL.NEW";
  if (scratch) {
    // A stale scratch copy may be cleared away and the clear done, or the clear refused.
    EXPECT_TRUE(Describe(at) == placed || Describe(at) == "absent") << Describe(at);
    const bool cleared = files::Contents(dir / "QMRL.BAK") == list_before;
    EXPECT_EQ(files::Contents(dir / "QMRL.LST"), cleared ? Entry("SYSOP", "FILES\\OLD1.ZIP", "NO") : list_before);
    if (!cleared) {
      EXPECT_EQ(files::Contents(dir / "QMRL.BAK"), backup_before);
    }
  } else {
    EXPECT_EQ(Describe(at), placed) << "the odd file was replaced or removed";
    if (std::string(c.use.file) != "QMRL.LST") {
      EXPECT_EQ(files::Contents(dir / "QMRL.LST"), list_before);
    }
    if (std::string(c.use.file) != "QMRL.BAK") {
      EXPECT_EQ(files::Contents(dir / "QMRL.BAK"), backup_before);
    }
    EXPECT_NE(said.find(c.use.file), std::string::npos) << "the operator is not told which file: \"" << said << "\"";
  }
}

std::vector<Case> Cases() {
  const Use uses[] = {{"QMRL.LST", 'V'},  {"QMRL.LST", 'A'},  {"QMRL.LST", 'G'}, {"QMRL.LST", 'C'},
                      {"QMRL.LST", 'D'},  {"QMRL.BAK", 'C'},  {"QMRL.NEW", 'C'}, {"QMRLGRP.1", 'L'},
                      {"QMRLGRP.1", 'G'}, {"QMRLGRP.1", 'N'}, {"QMRLGRP.1", 'P'}};
  std::vector<Case> cases;
  for (Kind kind : {Kind::LinkOutside, Kind::DanglingLink, Kind::FifoWithWriter, Kind::LinkToDevZero, Kind::CharDevice,
                    Kind::Directory})
    for (const Use& use : uses) cases.push_back({kind, use});
  return cases;
}

void PrintTo(const Case& c, std::ostream* out) {
  *out << KindName(c.kind) << " as " << c.use.file << " through " << c.use.command;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info_of) {
  std::string file = info_of.param.use.file;
  file = file == "QMRL.LST" ? "List" : file == "QMRL.BAK" ? "Backup" : file == "QMRL.NEW" ? "Scratch" : "Group";
  return std::string(KindName(info_of.param.kind)) + "As" + file + "Through" + info_of.param.use.command;
}

INSTANTIATE_TEST_SUITE_P(Table, OddFile, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
