// A board as a new sysop meets it: another user's board (the usual bbs
// user's), on the screen and on the command line, with a directory on the
// way closed, and with the group that the README's advice shares; names
// that DOS's 79 characters cut; both faces started in a directory that is
// not QMPATH's; and a named pipe or a device in the user index's place.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cli_board.h"
#include "other_user.h"

namespace {

namespace fs = std::filesystem;

const std::string kNotFound = "QMNODE.DAT Not Found!";
const std::string kAdvice =
    "run qmparcel as root (sudo -u root -i), or give a group you share write permission (chgrp, chmod g+w)";

// How the screen ended: its status, its picture and its standard error.
struct ScreenEnd {
  int status = -1;
  std::string screen, err;
};

class BoardPlaces : public cli::Board {
 protected:
  // The screen on the board at qmpath, started in cwd as uid (-1: as the
  // test), its standard error kept in out.
  PtyOptions ScreenOptions(const std::string& qmpath, const std::string& cwd, int uid = -1) const {
    PtyOptions options = e2e::ScreenOptions(qmpath);
    options.cwd = cwd;
    options.uid = uid;
    options.stderr_file = (out / "stderr").string();
    return options;
  }
  // That screen until it ends by itself.
  ScreenEnd Screen(const std::string& qmpath, const std::string& cwd, int uid = -1) const {
    PtyProgram p(ScreenOptions(qmpath, cwd, uid));
    ScreenEnd end;
    end.status = p.WaitExit();
    end.screen = p.ScreenText();
    end.err = out.Read("stderr");
    return end;
  }
  // A command as uid in cwd on the board at qmpath.
  cli::Result Run(std::vector<std::string> args, const std::string& qmpath, const std::string& cwd, int uid) const {
    cli::Invocation run;
    run.args = std::move(args);
    run.env = {{"QMPATH", qmpath}, {"LC_ALL", "C"}};
    run.cwd = cwd;
    run.uid = uid;
    return cli::Execute(run);
  }
  TestDir out;  // the screen's standard error, apart from the board
};

class AnotherUsersBoard : public BoardPlaces {
 protected:
  void SetUp() override {
    if (!e2e::CanRunAsAnotherUser()) GTEST_SKIP() << "only root can run qmparcel as another user";
    BoardPlaces::SetUp();
    chmod(dir.path().c_str(), 0755);  // others may look in, as in a bbs user's board
  }
  const std::string board = dir.path().string();
};

// The files are root's, 0644: the screen keeps its refusal and tells the
// system's reason after it ends; the command line and check tell it is a
// permission problem and what to do, with paths that can be pasted.
TEST_F(AnotherUsersBoard, IsRefusedWithTheReasonAndTheAdviceThatFitIt) {
  const ScreenEnd end = Screen(board, board, e2e::kOtherUid);
  EXPECT_EQ(end.status, 0);
  EXPECT_NE(end.screen.find(kNotFound), std::string::npos) << end.screen;
  EXPECT_EQ(end.err,
            "qmparcel: could not open " + board + "\\QMNODE.DAT: access denied (error 5): Permission denied.\n");
  const std::string node = board +
                           "/QMNODE.DAT is not yours to write (owner root, group root, mode 0644): it is "
                           "opened for reading and writing, as on DOS; " +
                           kAdvice;
  const cli::Result listed = Run({"list"}, board, board, e2e::kOtherUid);
  EXPECT_EQ(listed.status, 3);
  EXPECT_EQ(listed.err, "qmparcel: board check failed: " + node + "\n");
  const cli::Result checked = Run({"check"}, board, board, e2e::kOtherUid);
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.err, "");
  EXPECT_EQ(checked.out,
            node + "\nthe current directory, " + board +
                ", is not yours to write (owner root, group "
                "root, mode 0755): clearing, deleting, creating and purging groups fail, and adding where "
                "there is no QMRL.LST yet; " +
                kAdvice +
                "\n"
                "the board directory " +
                board +
                " cannot be locked: .qmparcel cannot be made or opened "
                "(Permission denied); every change is refused. Let this user make and write .qmparcel/lock "
                "(run as the board's user, or share its group), or set QMPARCEL_LOCK=off if only one copy of "
                "qmparcel ever runs on this board\n"
                "the history cannot be written (this user may not write in the board directory): changes "
                "are made without their record\n");
}

// A board below a home directory of mode 0700 cannot even be reached: said
// so, naming that directory, rather than taken for a missing file.
TEST_F(AnotherUsersBoard, BehindADirectoryItMayNotEnterNamesThatDirectory) {
  const fs::path home = dir / "home", qm = home / "QM";
  fs::create_directories(qm);
  fs::rename(dir / "QMNODE.DAT", qm / "QMNODE.DAT");
  chmod(home.c_str(), 0700);
  TestDir own;  // a directory of the user's own to start in
  ASSERT_EQ(chown(own.path().c_str(), e2e::kOtherUid, e2e::kOtherUid), 0);
  const ScreenEnd end = Screen(qm.string(), own.path().string(), e2e::kOtherUid);
  EXPECT_EQ(end.status, 0);
  EXPECT_NE(end.screen.find(kNotFound), std::string::npos) << end.screen;
  EXPECT_EQ(end.err, "qmparcel: could not open " + qm.string() +
                         "\\QMNODE.DAT: access denied (error 5): this user "
                         "may not enter the directory " +
                         home.string() + ".\n");
  const cli::Result checked = Run({"check"}, qm.string(), own.path().string(), e2e::kOtherUid);
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out, qm.string() + "/QMNODE.DAT cannot be reached: you may not enter " + home.string() +
                             " (owner root, group root, mode 0700); it is opened for reading and writing, as on DOS; " +
                             kAdvice + "\n");
}

// The README's way with a group: the board's files and directories (the
// files to send among them) given to a group the user is in, with its write
// bit, and everything works.
TEST_F(AnotherUsersBoard, SharedThroughAGroupWithItsWriteBitWorks) {
  const fs::path shared[] = {dir.path(), dir / "QMNODE.DAT", dir / "QMUSERS.PTR", dir / "FILES",
                             dir / "FILES/NEWS.TXT"};
  for (const fs::path& path : shared) {
    ASSERT_EQ(chown(path.c_str(), 0, e2e::kOtherUid), 0);
    chmod(path.c_str(), fs::is_directory(path) ? 0775 : 0664);
  }
  const cli::Result checked = Run({"check"}, board, board, e2e::kOtherUid);
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_EQ(checked.out, "");
  const cli::Result added = Run({"add", "sysop", "FILES/NEWS.TXT"}, board, board, e2e::kOtherUid);
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(dir.Read("QMRL.LST"), E("SYSOP", "FILES/NEWS.TXT", "NO"));
}

// Every name is cut to 79 characters, as DOS did: a QMPATH that makes the
// node file's name longer is refused on the screen with the cut name told
// after it ends, and the command line names the name as cut and says so.
TEST_F(BoardPlaces, ANodeFileNameCutTo79CharactersIsToldAsCut) {
  const fs::path deep = dir / std::string(90 - dir.path().string().size(), 'd');
  fs::create_directories(deep);
  board::WriteBoard(deep);
  const std::string node = deep.string() + "\\QMNODE.DAT";
  const std::string cut =
      node.substr(0, 79) + " (cut to 79 of its " + std::to_string(node.size()) + " characters, as DOS cut every name)";
  const ScreenEnd end = Screen(deep.string(), deep.string());
  EXPECT_EQ(end.status, 0);
  EXPECT_NE(end.screen.find(kNotFound), std::string::npos) << end.screen;
  EXPECT_EQ(end.err, "qmparcel: could not open " + cut + ": file not found (error 2): No such file or directory.\n");
  const cli::Result checked = Run({"check"}, deep.string(), deep.string(), -1);
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out.substr(0, checked.out.find(": QMPATH")),
            (deep.string() + "/QMNODE.DAT").substr(0, 79) + " (cut to 79 of its " + std::to_string(node.size()) +
                " characters, as DOS cut every name) not found");
}

TEST_F(BoardPlaces, AUserIndexNameCutTo79CharactersIsAFinding) {
  const std::string users = dir.path().string() + "/" + std::string(70, 'u') + "/";
  board::WriteBytes(dir / "QMNODE.DAT", board::NodeRecord(users));
  const std::string index = users + "QMUSERS.PTR";
  const cli::Result checked = RunHere({"check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out, "QMNODE.DAT's user-file directory and QMUSERS.PTR make " + std::to_string(index.size()) +
                             " characters, and every name is cut to 79 as DOS did: adding a flag for one user opens " +
                             index.substr(0, 79) +
                             "; a user-file directory named through a drive letter (C:\\...) "
                             "keeps it short\n");
}

// Started elsewhere, the program's own files would be made where the board
// never reads them: the screen refuses in the DOS program's words below the
// banner (one bell, status 0) and names both directories after it ends;
// every command that reads or changes the board refuses in one line with
// the way on (status 3), check says so, and nothing is made there. The
// board's directory reached through a link, or by -C, is the board's.
TEST_F(BoardPlaces, BothFacesWorkOnlyInTheBoardsDirectory) {
  TestDir elsewhere;
  const std::string board = dir.path().string(), here = elsewhere.path().string();
  const std::string link = (elsewhere / "board").string();
  fs::create_directory_symlink(dir.path(), link);
  {
    PtyProgram p(ScreenOptions(board, here));
    ASSERT_EQ(p.WaitExit(), 0) << p.ScreenText();
    EXPECT_NE(p.RowText(1).find("QMPARCEL v1.5"), std::string::npos);
    EXPECT_EQ(p.RowText(7).substr(0, 49), "QMPARCEL Must Be Executed From Your QM Directory.");
    EXPECT_EQ(p.RowText(8).substr(0, 25), "QMPARCEL Terminating. . .");
    EXPECT_EQ(p.Bells(), 1);
  }
  EXPECT_EQ(out.Read("stderr"), "qmparcel: started in " + here + ", but the board's directory (QMPATH) is " + board +
                                    ", where the board reads the flag list and the group files; cd " + board +
                                    " and start qmparcel there.\n");
  const std::string refusal = "qmparcel: board check failed: the current directory, " + here +
                              ", is not the board's directory " + board +
                              " (QMPATH), where the board reads the flag "
                              "list and the group files; cd " +
                              board + " first, or use -C " + board + "\n";
  const std::vector<std::vector<std::string>> commands = {{"list"},
                                                          {"add", "sysop", "FILES/NEWS.TXT"},
                                                          {"clear", "sysop"},
                                                          {"delete-all", "--yes"},
                                                          {"group", "list", "1"},
                                                          {"group", "create", "1", "ann"},
                                                          {"group", "purge", "1"},
                                                          {"group", "check", "1"},
                                                          {"history"},
                                                          {"restore", "1", "--yes"}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    const cli::Result r = Run(args, board, here, -1);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, refusal);
  }
  for (const char* about : {"--help", "--version", "help"}) EXPECT_EQ(Run({about}, board, here, -1).status, 0) << about;
  for (const char* made : {"QMRL.LST", "QMRLGRP.1", ".qmparcel"}) EXPECT_FALSE(elsewhere.Exists(made)) << made;

  struct {
    const char* what;
    std::vector<std::string> args;
    std::string qmpath, cwd;
  } const works[] = {
      {"started in a link to it", {"add", "sysop", "FILES/NEWS.TXT"}, board, link},
      {"QMPATH through a link", {"add", "sysop", "FILES/NEWS.TXT"}, link, board},
      {"-C the board", {"-C", board, "add", "sysop", "FILES/NEWS.TXT"}, board, here},
  };
  for (const auto& c : works) {
    SCOPED_TRACE(c.what);
    const cli::Result r = Run(c.args, c.qmpath, c.cwd, -1);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 entry written for SYSOP.\n");
    EXPECT_EQ(Run({"check"}, c.qmpath, c.cwd == here ? board : c.cwd, -1).out.find("the current directory"),
              std::string::npos);
  }
  EXPECT_EQ(dir.Read("QMRL.LST"), E("SYSOP", "FILES/NEWS.TXT", "NO") + E("SYSOP", "FILES/NEWS.TXT", "NO") +
                                      E("SYSOP", "FILES/NEWS.TXT", "NO"));
  PtyProgram p(ScreenOptions(board, link));
  ASSERT_TRUE(p.WaitUntil([&] { return p.FindRow("Enter Selection") >= 0; })) << p.ScreenText();
  p.Send("q");
  EXPECT_EQ(p.WaitExit(), 0);

  const cli::Result checked = Run({"check"}, board, here, -1);
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out, refusal.substr(30, refusal.size() - 31) + ": every other command refuses to work here\n");
}

// What is not a file in the user index's place is a finding; check never
// opens it (a named pipe would wait for a writer for ever).
TEST_F(BoardPlaces, AUserIndexThatIsNoFileIsAFindingNotARuntimeError) {
  const fs::path index = dir / "QMUSERS.PTR";
  struct {
    const char* kind;
    void (*make)(const fs::path&);
  } const cases[] = {
      {"a named pipe", [](const fs::path& p) { mkfifo(p.c_str(), 0644); }},
      {"a character device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    fs::remove_all(index);
    c.make(index);
    const cli::Result r = RunHere({"check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, index.string() + " is " + c.kind + ", not a file: adding a flag for one user fails\n");
  }
}

}  // namespace
