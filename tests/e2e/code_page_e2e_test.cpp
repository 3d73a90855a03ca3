// Boards in their own code pages, in the real binary: Cyrillic (866),
// Western (850) and Central European (852) names typed on the screen and
// given to the command line in UTF-8, shown back by V, L, list, group list
// and history, the bytes on disk exactly the code page's on both faces; the
// POSIX locale on both faces; the frames the same in every code page; an
// unknown code page refused; a DOS program reading what the command line wrote.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "board_session.h"
#include "cli_board.h"
#include "dosbox_runner.h"

namespace {

using e2e::AtMenu;
using e2e::Entry;
using e2e::Shows;

// A board's code page, a user's name and a file to send in it: as typed
// (UTF-8), as the board's files hold them, and as the faces show them. The
// file is made on the host as the board's emulator named it: its bytes, or
// its letters in UTF-8.
struct Board {
  std::string page;
  std::string typed, typed_bytes;  // the name as typed, and as a group file holds it
  std::string name, shown;         // folded to capitals as A and add store it
  std::string file_typed, file, file_shown, host_file;
};

const Board kBoards[] = {
    {"866", "\u0418\u0412\u0410\u041D \u041F\u0415\u0422\u0420\u041E\u0412",
     "\x88\x82\x80\x8D \x8F\x85\x92\x90\x8E\x82", "\x88\x82\x80\x8D \x8F\x85\x92\x90\x8E\x82",
     "\u0418\u0412\u0410\u041D \u041F\u0415\u0422\u0420\u041E\u0412",
     "files\\\u041D\u041E\u0412\u041E\u0421\u0422\u0418.txt", "FILES\\\x8D\x8E\x82\x8E\x91\x92\x88.TXT",
     "FILES\\\u041D\u041E\u0412\u041E\u0421\u0422\u0418.TXT", "FILES/\x8D\x8E\x82\x8E\x91\x92\x88.TXT"},
    {"850", "jo\u00C3o silva", "jo\xC7o silva", "JO\xC7O SILVA", "JO\u00C3O SILVA", "files\\r\u00C9sum\u00C9.txt",
     "FILES\\R\x90SUM\x90.TXT", "FILES\\R\u00C9SUM\u00C9.TXT", "FILES/R\u00C9SUM\u00C9.TXT"},
    {"852", "\u0141ukasz W\u00D3jcik", "\x9Dukasz W\xE0jcik", "\x9DUKASZ W\xE0JCIK", "\u0141UKASZ W\u00D3JCIK",
     "files\\\u017B\u00D3\u0141w.txt", "FILES\\\xBD\xE0\x9DW.TXT", "FILES\\\u017B\u00D3\u0141W.TXT",
     "FILES/\u017B\u00D3\u0141W.txt"},
};

// The names the board's index holds: SYSOP and each board's own, in its bytes.
std::vector<std::string> IndexNames() {
  std::vector<std::string> names = {"SYSOP"};
  for (const Board& b : kBoards) names.push_back(b.name);
  return names;
}

// "1) NAME<blanks to 31>NO<blanks to 10>FILE" as V and list show a row.
std::string Row(const std::string& shown, size_t stored, const std::string& del, const std::string& file) {
  return "1) " + shown + std::string(31 - stored, ' ') + del + std::string(10 - del.size(), ' ') + file;
}

class CodePageBoard : public cli::Board {
 protected:
  void SetUp() override {
    cli::Board::SetUp();
    board::Layout layout;
    layout.names = IndexNames();
    board::WriteBoard(dir.path(), layout);
    for (const ::Board& b : kBoards) dir.Write(b.host_file, "news");
  }

  std::map<std::string, std::string> EnvFor(const std::string& page, const char* locale = "C.UTF-8") const {
    auto env = Env();
    env["LC_ALL"] = locale;
    env["QMPARCEL_CODEPAGE"] = page;
    return env;
  }
  cli::Result Run(const std::string& page, std::vector<std::string> args, std::string input = {},
                  const char* locale = "C.UTF-8") const {
    return cli::Execute(std::move(args), EnvFor(page, locale), dir.path().string(), std::move(input));
  }

  PtyOptions Screen(const std::string& page, const char* lang = "C.UTF-8") const {
    PtyOptions options = e2e::ScreenOptions(dir.path());
    options.env["LANG"] = lang;
    options.env["QMPARCEL_CODEPAGE"] = page;
    return options;
  }

  // On the screen: A for the board's user and file, then N of group 3 with
  // the name, then V and L, each checked as shown.
  void TypeOnTheScreen(const ::Board& b, const char* lang = "C.UTF-8") {
    PtyProgram p(Screen(b.page, lang));
    ASSERT_TRUE(AtMenu(p));
    p.Send("a");
    ASSERT_TRUE(Shows(p, "Enter User Name: "));
    p.Send(b.typed + "\r");
    ASSERT_TRUE(Shows(p, "File To Send: "));
    p.Send(b.file_typed + "\r");
    ASSERT_TRUE(Shows(p, "Delete File After Sending? [y/N] "));
    p.Send("n");
    ASSERT_TRUE(AtMenu(p)) << "the file is found: no warning";
    p.Send("n3");
    ASSERT_TRUE(Shows(p, "1: "));
    p.Send(b.typed + "\r");
    ASSERT_TRUE(Shows(p, "2: "));
    p.Send("\r");
    ASSERT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
    p.Send(" ");
    ASSERT_TRUE(AtMenu(p));
    if (std::string(lang) == "C.UTF-8") {
      p.Send("v");
      ASSERT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
      const std::string row = Row(b.shown, b.name.size(), "NO", b.file_shown);
      EXPECT_EQ(p.RowText(9).substr(0, row.size()), row);
      p.Send(" ");
      ASSERT_TRUE(AtMenu(p));
      p.Send("l3");
      ASSERT_TRUE(Shows(p, std::string(22, ' ') + b.typed)) << "L shows the group's name as typed";
      p.Send(" ");
      ASSERT_TRUE(AtMenu(p));
    }
    p.Send("q");
    EXPECT_EQ(p.WaitExit(), 0);
  }

  void ExpectBytesOnDisk(const ::Board& b) const {
    EXPECT_EQ(dir.Read("QMRL.LST"), Entry(b.name, b.file, "NO"));
    EXPECT_EQ(dir.Read("QMRLGRP.3"), b.typed_bytes + "\r\n");
  }
};

// Typed on the screen in a UTF-8 terminal: the code page's bytes on disk,
// the names shown back in their own letters by V and L.
TEST_F(CodePageBoard, NamesTypedOnTheScreenAreStoredInTheBoardsCodePage) {
  for (const ::Board& b : kBoards) {
    SCOPED_TRACE(b.page);
    TypeOnTheScreen(b);
    ExpectBytesOnDisk(b);
    Lay(Clean({{"QMRL.LST", ""}, {"QMRLGRP.3", ""}}));
  }
}

// The same names given to the command line: the same bytes as the screen
// stores, and every listing in UTF-8 again.
TEST_F(CodePageBoard, TheCommandLineStoresWhatTheScreenStoresAndShowsItBack) {
  for (const ::Board& b : kBoards) {
    SCOPED_TRACE(b.page);
    cli::Result added = Run(b.page, {"add", b.typed, b.file_typed});
    EXPECT_EQ(added.err, "") << "the file is found, as its bytes or in UTF-8";
    EXPECT_EQ(added.out, "1 entry written for " + b.shown + ".\n");
    cli::Result created = Run(b.page, {"group", "create", "3"}, b.typed + "\n");
    EXPECT_EQ(created.status, 0) << created.err;
    ExpectBytesOnDisk(b);
    const std::string& file = b.file_shown;
    const std::string json_file = "FILES\\\\" + file.substr(6);
    EXPECT_EQ(Run(b.page, {"list"}).out, Row(b.shown, b.name.size(), "NO", file) + "\n");
    EXPECT_EQ(Run(b.page, {"list", "--format", "csv"}).out,
              "number,user,file,delete\r\n1," + b.shown + "," + file + ",NO\r\n");
    EXPECT_EQ(Run(b.page, {"list", "--format", "json", "--user", b.typed}).out,
              "[\n{\"number\":1,\"user\":\"" + b.shown + "\",\"file\":\"" + json_file + "\",\"delete\":\"NO\"}\n]\n");
    EXPECT_EQ(Run(b.page, {"group", "list", "3"}).out, b.typed + "\n");
    EXPECT_EQ(Run(b.page, {"group", "list", "3", "--format", "csv"}).out, "number,name\r\n1," + b.typed + "\r\n");
    EXPECT_EQ(Run(b.page, {"group", "list", "3", "--format", "json"}).out,
              "[\n{\"number\":1,\"name\":\"" + b.typed + "\"}\n]\n");
    EXPECT_EQ(Run(b.page, {"group", "check", "3"}).out, "found    " + b.typed + "\n1 name: 1 found, 0 missing.\n");
    const std::string history = Run(b.page, {"history"}).out;
    EXPECT_NE(history.find("added 1 entry: " + b.shown + ", " + file + ", delete NO"), std::string::npos) << history;
    // The journal keeps the board's bytes, escaped.
    std::string escaped;
    for (unsigned char c : b.name) {
      char hex[8];
      snprintf(hex, sizeof hex, c >= 0x80 ? "\\x%02X" : "%c", c);
      escaped += hex;
    }
    EXPECT_NE(dir.Read(".qmparcel/history/journal").find(escaped), std::string::npos);
    Lay(Clean({{"QMRL.LST", ""}, {"QMRLGRP.3", ""}}));
  }
}

// In the POSIX locale the screen still reads the terminal's UTF-8 keys into
// the code page, and the command line refuses what it cannot tell, so no
// face writes a byte the other would not; a character the code page lacks
// is refused on the command line in words and ignored on the screen.
TEST_F(CodePageBoard, NoLocaleMakesTheFacesStoreDifferentBytes) {
  const ::Board& ivan = kBoards[0];
  TypeOnTheScreen(ivan, "C");
  ExpectBytesOnDisk(ivan);
  Lay(Clean({{"QMRL.LST", ""}, {"QMRLGRP.3", ""}}));
  const struct {
    std::vector<std::string> args;
    std::string input, err;
  } refused[] = {
      {{"add", ivan.typed, "FILES/X.TXT", "--force"},
       "",
       "qmparcel: add refused: the user name holds the byte 0xD0, and this locale is not UTF-8, so it cannot be "
       "told which character that is (the screen would store it in code page 866); run qmparcel in a UTF-8 locale, "
       "for instance LANG=C.UTF-8\n"},
      {{"group", "create", "3"},
       "SYSOP\nJ\u00FCrgen\n",
       "qmparcel: group create refused: name 2 holds the byte 0xC3, and this locale is not UTF-8, so it cannot be "
       "told which character that is (the screen would store it in code page 866); run qmparcel in a UTF-8 locale, "
       "for instance LANG=C.UTF-8\n"},
  };
  for (const auto& r : refused) {
    const cli::Result got = Run("866", r.args, r.input, "C");
    EXPECT_EQ(got.status, 1);
    EXPECT_EQ(got.err, r.err);
    EXPECT_FALSE(dir.Exists("QMRL.LST") || dir.Exists("QMRLGRP.3")) << "nothing written";
  }
  const cli::Result lacking = Run("866", {"add", "SYSOP", "FILES/\u00E9T\u00E9.TXT", "--force"});
  EXPECT_EQ(lacking.status, 1);
  EXPECT_EQ(lacking.err,
            "qmparcel: add refused: the file name holds \u00E9 (U+00E9), which code page 866 does not have\n");
  EXPECT_FALSE(dir.Exists("QMRL.LST"));

  PtyProgram p(Screen("866"));
  ASSERT_TRUE(AtMenu(p));
  p.Send("a");
  ASSERT_TRUE(Shows(p, "Enter User Name: "));
  p.Send("SYS\u00E9OP\r");  // é has no byte in code page 866: the key does nothing
  ASSERT_TRUE(Shows(p, "Enter User Name: SYSOP"));
  ASSERT_TRUE(Shows(p, "File To Send: "));
  p.Send("files\\x.txt\r");
  ASSERT_TRUE(Shows(p, "Delete File After Sending? [y/N] "));
  p.Send("n");
  ASSERT_TRUE(Shows(p, "Do you wish to proceed anyway? (y/N) "));
  p.Send("y");
  ASSERT_TRUE(AtMenu(p));
  p.Send("q");
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_EQ(dir.Read("QMRL.LST"), Entry("SYSOP", "FILES\\X.TXT", "NO"));
}

// Outside UTF-8 the screen shows a board's letters as '?' and its lines
// from the line-drawing set, as code page 437's own bytes are shown there.
TEST_F(CodePageBoard, OutsideUtf8TheScreenShowsWhatItCan) {
  dir.Write("QMRL.LST", Entry(kBoards[0].name + "\xCD", "A\xB3", "NO"));
  PtyProgram p(Screen("866", "C"));
  ASSERT_TRUE(AtMenu(p));
  p.Send("v");
  ASSERT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
  const std::string row = Row("???? ??????\u2500", 12, "NO", "A\u2502");
  EXPECT_EQ(p.RowText(9).substr(0, row.size()), row);
  p.Send(" q");
  EXPECT_EQ(p.WaitExit(), 0);
}

// The banner, the menu's frame and V's rule are the program's own, the same
// in every code page, also where the code page has letters at those bytes.
TEST_F(CodePageBoard, TheProgramsOwnTextsLookTheSameInEveryCodePage) {
  dir.Write("QMRL.LST", Entry("SYSOP", "A", "NO"));
  auto screens = [&](const std::string& page) {
    PtyProgram p(Screen(page));
    EXPECT_TRUE(AtMenu(p));
    std::string seen = p.ScreenText();
    p.Send("v");
    EXPECT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
    seen += p.ScreenText();
    p.Send(" q");
    EXPECT_EQ(p.WaitExit(), 0);
    return seen;
  };
  const std::string cp437 = screens("437");
  EXPECT_NE(cp437.find("\u2553"), std::string::npos);
  for (const char* page : {"850", "852", "866", "869", "1125"}) EXPECT_EQ(screens(page), cp437) << page;
}

// The command line's refusal of a name the index holds in other capitals
// beyond ASCII names the index's spelling; the screen's stays as it was.
TEST_F(CodePageBoard, ANameInOtherCapitalsIsNamedAsTheIndexSpellsIt) {
  const std::string lower = "\u0418\u0432\u0430\u043D \u041F\u0435\u0442\u0440\u043E\u0432";
  const cli::Result r = Run("866", {"add", lower, "FILES/X.TXT", "--force"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "qmparcel: add refused: " + lower + " is not in the board's user index, but " + kBoards[0].shown +
                       " is: letters beyond ASCII match only in the capitals given, as the board's software matches "
                       "them\n");
  EXPECT_FALSE(dir.Exists("QMRL.LST"));
  PtyProgram p(Screen("866"));
  ASSERT_TRUE(AtMenu(p));
  p.Send("a");
  ASSERT_TRUE(Shows(p, "Enter User Name: "));
  p.Send(lower + "\r");
  ASSERT_TRUE(Shows(p, "User Name not found in QM User Database!!!"));
  ASSERT_TRUE(Shows(p, "Press Any Key to Continue. . ."));
  p.Send(" ");
  ASSERT_TRUE(AtMenu(p));
  p.Send("q");
  EXPECT_EQ(p.WaitExit(), 0);
}

// check names the code page in force; a file to send that is there neither
// as its bytes nor in UTF-8 is refused, named in its letters.
TEST_F(CodePageBoard, CheckNamesTheCodePageAndAMissingFileIsNamedInItsLetters) {
  const cli::Result checked = Run("866", {"check"});
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_EQ(checked.out, "code page: 866 (QMPARCEL_CODEPAGE)\n");
  EXPECT_EQ(RunHere({"check"}).out, "") << "no line where no code page is set";
  const cli::Result missing = Run("866", {"add", "SYSOP", "FILES\\\u0416.TXT"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "qmparcel: add refused: FILES\\\u0416.TXT can't be found; --force flags it all the same\n");
}

// An unknown code page is refused before anything else: on the screen
// nothing is drawn and one line goes to standard error; the command line
// says the same and ends with status 2.
TEST_F(CodePageBoard, AnUnknownCodePageIsRefusedAtStart) {
  const std::string line =
      "qmparcel: QMPARCEL_CODEPAGE=1252 is not a code page qmparcel knows: set it to the board's DOS code page, "
      "437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 865, 866, 869 and 1125 (437 when unset).\n";
  const cli::Result r = Run("1252", {"list"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, line);
  EXPECT_EQ(r.out, "");
  PtyOptions options = Screen("1252");
  options.stderr_file = (dir / "err.txt").string();
  PtyProgram p(options);
  EXPECT_EQ(p.WaitExit(), 1);
  EXPECT_EQ(p.BytesReceived(), 0);
  EXPECT_EQ(dir.Read("err.txt"), line);
}

// A DOS program of a Russian board under DOSBox reads the entry the command
// line wrote byte for byte, and the entry it writes back in code page 866
// is shown in Cyrillic, its file (named in Cyrillic on the host) found.
TEST_F(CodePageBoard, ADosProgramReadsTheCommandLinesCyrillicEntry) {
  dir.Write("\x8D\x8E\x82\x8E\x91\x92\x88.TXT", "news");
  auto env = EnvFor("866");
  env["QMPARCEL_DRIVE_C"] = dir.path().string();
  const cli::Result added = cli::Execute({"add", kBoards[0].typed, "FILES/X.TXT", "--force"}, env, dir.path().string());
  ASSERT_EQ(added.status, 0) << added.err;
  dosbox::Run dos;
  dos.Start(dir.path(), dosbox::kDosName, "");
  ASSERT_TRUE(dos.WaitForFile("DONE.FLG"));
  EXPECT_EQ(dos.WaitExit(), 0) << dos.Report();
  EXPECT_EQ(dos.ErrorLevel(), 0) << dos.Report();
  const std::string news = "C:\\\u041D\u041E\u0412\u041E\u0421\u0422\u0418.TXT";
  const cli::Result listed = cli::Execute({"list", "--format", "csv"}, env, dir.path().string());
  EXPECT_EQ(listed.out, "number,user,file,delete\r\n1," + kBoards[0].shown +
                            ",FILES/X.TXT,NO\r\n2,\u041E\u041B\u0415\u0413," + news + ",NO\r\n");
  const cli::Result again = cli::Execute({"add", kBoards[0].typed, news}, env, dir.path().string());
  EXPECT_EQ(again.err, "") << "the file the DOS program's entry names is found";
  EXPECT_EQ(dir.Read("QMRL.LST").substr(2 * 71 + 31, 15), std::string("\x0E"
                                                                      "C:\\\x8D\x8E\x82\x8E\x91\x92\x88.TXT"));
}

}  // namespace
