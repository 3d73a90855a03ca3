// Something other than a regular file in place of each of the program's own
// files, through every command that touches it: a link to a file outside
// the board, a dangling link, a named pipe with a writer, a link to
// /dev/zero, a device node and a directory. Each is refused (as access
// denied, or as missing where the command only asks whether the file opens),
// nothing outside the board changes, nothing hangs, and a refusal the screen
// calls "not found" is explained to the operator at the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "board_test_fixture.h"
#include "console/screen_board.h"
#include "core/flag_ops.h"
#include "core/settle.h"
#include "platform/operator_notes.h"
#include "screen/flag_commands.h"
#include "screen/group_commands.h"

namespace {

enum class Special { LinkOut, Dangling, Fifo, DevZero, Device, Directory };
constexpr Special kSpecials[] = {Special::LinkOut, Special::Dangling, Special::Fifo,
                                 Special::DevZero, Special::Device,   Special::Directory};

const char* Describe(Special s) {
  switch (s) {
    case Special::LinkOut: return "link to a file outside";
    case Special::Dangling: return "dangling link";
    case Special::Fifo: return "named pipe with a writer";
    case Special::DevZero: return "link to /dev/zero";
    case Special::Device: return "device node";
    case Special::Directory: return "directory";
  }
  return "?";
}

// One command run with the special file in place of `file`.
struct Row {
  const char* file;
  const char* what;
  void (*command)();
  std::string keys;
  int status;                                 // -1: the command returns
  const char* screen;                         // text the screen must have shown (nullptr: none asked)
  const char* reason = "not a regular file";  // what the operator is told (nullptr: nothing)
};

const std::string kList = RawEntry("ALICE COOPER", "A.ZIP", "NO") + RawEntry("BOB MARLEY", "B.ZIP", "YES");

std::vector<Row> Rows() {
  return {
      {"QMRL.LST", "A", AddUserFlag, "", 5, nullptr},
      {"QMRL.LST", "G", AddGroupFlags, "", 5, nullptr},
      {"QMRL.LST", "C", ClearUserFlags, "alice cooper\r", 5, nullptr},
      {"QMRL.LST", "V", ViewFlags, "", 5, nullptr},
      {"QMRL.LST", "D", DeleteAllFlags, "yk", -1, "QMRL.LST Not Found! Nothing to Delete,"},
      {"QMRL.NEW", "C", ClearUserFlags, "alice cooper\r", 5, nullptr},
      {"QMRL.NEW", "settling", [] { EndUnlessDone(SettleAtStart(ScreenBoard())); }, "", -1, nullptr, nullptr},
      // The old backup that cannot be deleted makes the first rename refuse.
      {"QMRL.BAK", "C", ClearUserFlags, "alice cooper\r", 5, nullptr, "File exists"},
      {"QMRLGRP.1", "L", ListGroup, "1k", -1, "QMRLGRP.1 Not Found!"},
      {"QMRLGRP.1", "G", AddGroupFlags, "1k", -1, "QMRLGRP.1 Not Found!"},
      {"QMRLGRP.1", "N", CreateGroup, "1", 5, nullptr},
      {"QMRLGRP.1", "P", PurgeGroup, "1k", -1, "QMRLGRP.1 Was Not Found. . ."},
  };
}

class SpecialFileTest : public BoardTest {
 protected:
  void TearDown() override {
    if (fifo_writer_ >= 0) close(fifo_writer_);
  }

  // Put the special file in place of name; false when this machine cannot make it.
  bool Make(Special s, const std::string& name) {
    switch (s) {
      case Special::LinkOut: return symlink((outside_ / "victim").c_str(), name.c_str()) == 0;
      case Special::Dangling: return symlink((outside_ / "made-through-a-link").c_str(), name.c_str()) == 0;
      case Special::Fifo:
        if (mkfifo(name.c_str(), 0666) != 0) return false;
        fifo_writer_ = open(name.c_str(), O_RDWR);  // a writer that never writes: a read would wait for ever
        return fifo_writer_ >= 0;
      case Special::DevZero: return symlink("/dev/zero", name.c_str()) == 0;
      case Special::Device: return mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
      case Special::Directory: return fs::create_directory(name);
    }
    return false;
  }

  // The board afresh: list, backup, group 2, the index, and the special file.
  bool Board(Special s, const Row& row) {
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
    if (fifo_writer_ >= 0) close(fifo_writer_);
    fifo_writer_ = -1;
    WriteFile("QMUSERS.PTR", RawIndex({"ALICE COOPER", "BOB MARLEY"}));
    for (const char* name : {"QMRL.LST", "QMRL.BAK"})
      if (row.file != std::string(name)) WriteFile(name, kList);
    board::WriteBytes(outside_ / "victim", "outside the board");
    return Make(s, row.file);
  }

  // The special file is still what it was, and nothing outside changed or appeared.
  static ::testing::AssertionResult Untouched(Special s, const std::string& name, const fs::path& outside) {
    struct stat st;
    if (lstat(name.c_str(), &st) != 0) return ::testing::AssertionFailure() << name << " is gone";
    const bool same = s == Special::Fifo        ? S_ISFIFO(st.st_mode)
                      : s == Special::Device    ? S_ISCHR(st.st_mode)
                      : s == Special::Directory ? S_ISDIR(st.st_mode) && fs::is_empty(name)
                                                : S_ISLNK(st.st_mode);
    if (!same) return ::testing::AssertionFailure() << name << " changed its kind";
    if (board::ReadBytes(outside / "victim") != "outside the board")
      return ::testing::AssertionFailure() << "the file outside changed";
    if (fs::exists(outside / "made-through-a-link")) return ::testing::AssertionFailure() << "a file was made outside";
    return ::testing::AssertionSuccess();
  }

  TestDir outside_dir_;
  fs::path outside_ = outside_dir_.path();
  int fifo_writer_ = -1;
};

TEST_F(SpecialFileTest, EachSpecialFileInPlaceOfEachOwnFileIsRefusedThroughEveryCommand) {
  for (Special s : kSpecials) {
    for (const Row& row : Rows()) {
      const std::string where = std::string(Describe(s)) + " as " + row.file + ", " + row.what;
      if (!Board(s, row)) {
        ADD_FAILURE() << "cannot make a " << where;
        continue;
      }
      VirtualConsole fresh;
      fresh.Type(row.keys);
      TakeOperatorNotes();
      EXPECT_EQ(Run(row.command), row.status) << where;
      const std::vector<std::string> notes = TakeOperatorNotes();
      if (row.screen) {
        EXPECT_NE(fresh.Seen().find(row.screen), std::string::npos) << where;
      }
      // The operator learns which file it was and why, on the report's
      // sentence or, where the screen says "not found", at the end.
      const std::string told = row.status == -1 ? (notes.empty() ? "" : notes.front()) : fresh.err;
      if (row.reason) {
        EXPECT_NE(told.find(row.file), std::string::npos) << where << ": told \"" << told << "\"";
        EXPECT_NE(told.find(row.reason), std::string::npos) << where << ": told \"" << told << "\"";
      } else {
        EXPECT_EQ(told, "") << where;
      }
      EXPECT_TRUE(Untouched(s, row.file, outside_)) << where;
      if (row.file != std::string("QMRL.LST")) {
        EXPECT_EQ(ReadFile("QMRL.LST"), kList) << where;
      }
    }
  }
}

}  // namespace
