// The command line's usage: every usage error gives status 2 and a usage
// line and touches no file; --help and --version need neither a board nor a
// terminal nor any environment at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli_board.h"

namespace {

// Checks the command line from outside, by exit status, the exact text on each stream and the
// bytes left in the board's files. RunHere runs a command on the fixture's board, cli::Execute is
// called directly where the environment or directory matters, and Shell is for lines that need
// redirection or quoting. The help text is also used as data: its usage lines give the list of
// commands whose examples are then run.
class CliUsage : public cli::Board {};

TEST_F(CliUsage, EveryUsageErrorGivesStatus2AndAUsageLine) {
  // The rows go by kind: unknown words and options, missing or surplus operands, numbers outside 1
  // to 5, a value given to a plain flag (--delete=yes), format names in the wrong case (CSV) or
  // empty, and options given twice, even in two spellings (--format csv --format=json). The row
  // with /nonexistent/board shows that the arguments are judged before the directory: it must give
  // 2 like the others, not a failure to find the board.
  const std::vector<std::vector<std::string>> errors = {
      {"frobnicate"},
      {"--bogus"},
      {"-C"},
      {"-C", "."},
      {"-C", "/nonexistent/board", "list", "--bogus"},
      {"list", "extra"},
      {"list", "--bogus"},
      {"list", "--format"},
      {"list", "--format", "xml"},
      {"list", "--user"},
      {"add", "onlyuser"},
      {"add", "a", "b", "c"},
      {"add", "--group", "6", "f"},
      {"add", "--group", "1"},
      {"add", "--group", "1", "a", "b"},
      {"add", "sysop", "f", "--delete=yes"},
      {"clear"},
      {"clear", "a", "b"},
      {"clear", "--force", "a"},
      {"delete-all", "--yes=1"},
      {"delete-all", "extra", "--yes"},
      {"group"},
      {"group", "frob", "1"},
      {"group", "list"},
      {"group", "list", "0"},
      {"group", "list", "x"},
      {"group", "list", "12"},
      {"group", "list", "1", "--format", "yaml"},
      {"list", "--format", "yaml"},
      {"users", "--format", "CSV"},
      {"history", "--format", ""},
      {"group", "create"},
      {"group", "create", "6", "name"},
      {"group", "purge", "1", "2"},
      {"group", "check"},
      {"check", "extra"},
      {"check", "--yes"},
      {"clear", "sysop", "--yes"},
      {"--version", "extra"},
      {"--help", "--bogus"},
      {"list", "--help", "--bogus"},
      {"-C", "", "list"},
      {"-C", ".", "-C", ".", "list"},
      {"add", "--group", "1", "--group", "2", "f"},
      {"list", "--format", "csv", "--format=json"},
  };
  // A list with one known entry, so that a command that went ahead in spite of its error, such as
  // a clear or delete-all, would show in the comparison after the loop.
  dir.Write("QMRL.LST", E("SYSOP", "A.ZIP", "NO"));
  for (const std::vector<std::string>& args : errors) {
    std::string shown;
    for (const std::string& a : args) shown += " " + a;
    SCOPED_TRACE("qmparcel" + shown);
    cli::Result r = RunHere(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The first 10 bytes are the program's name, a colon and a space; the usage line must then
    // start a line of its own, which the leading line end in the search makes sure of.
    EXPECT_EQ(r.err.substr(0, 10), "qmparcel: ");
    EXPECT_NE(r.err.find("\nusage: qmparcel "), std::string::npos) << r.err;
  }
  EXPECT_EQ(dir.Read("QMRL.LST"), E("SYSOP", "A.ZIP", "NO"));
  // No group file may be left behind by the group rows either.
  EXPECT_FALSE(dir.Exists("QMRLGRP.1"));
}

TEST_F(CliUsage, AUsageErrorShowsTheFormsOfItsCommand) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // Here the whole of standard error is compared. The forms shown narrow with what was understood:
  // plain add shows both of its forms, add --group only the group one, and group with an unknown
  // word the forms of all four subcommands.
  const Case cases[] = {
      {{"add", "onlyuser"},
       "qmparcel: add takes a USER and a FILE\n"
       "usage: qmparcel [-C DIR] add USER FILE [--delete] [--force] [--wait SECONDS]\n"
       "usage: qmparcel [-C DIR] add --group N FILE [--delete] [--force]\n"
       "                             [--wait SECONDS]\n"},
      {{"add", "--group", "x", "files/news.txt"},
       "qmparcel: the group number must be 1 to 5\n"
       "usage: qmparcel [-C DIR] add --group N FILE [--delete] [--force]\n"
       "                             [--wait SECONDS]\n"},
      {{"group", "frobnicate"},
       "qmparcel: group takes list, create, purge or check\n"
       "usage: qmparcel [-C DIR] group list N [--format text|csv|json] [--wait SECONDS]\n"
       "usage: qmparcel [-C DIR] group create N [NAME ...] [--wait SECONDS]\n"
       "usage: qmparcel [-C DIR] group purge N [--wait SECONDS]\n"
       "usage: qmparcel [-C DIR] group check N [--wait SECONDS]\n"},
      {{"help", "frobnicate"},
       "qmparcel: unknown command 'frobnicate'; the commands are list, add, remove, clear, delete-all, group list, "
       "group create, group purge, group check, check, users, history and restore\n"
       "usage: qmparcel help [COMMAND]\n"},
      {{"help", "group", "frob"},
       "qmparcel: unknown command 'group frob'; the commands are list, add, remove, clear, delete-all, group list, "
       "group create, group purge, group check, check, users, history and restore\n"
       "usage: qmparcel help [COMMAND]\n"},
      {{"add", "sysop", "f", "--wait", "1.5x"},
       "qmparcel: --wait takes a number of seconds from 0 to 2000000 (0: do not wait)\n"
       "usage: qmparcel [-C DIR] add USER FILE [--delete] [--force] [--wait SECONDS]\n"
       "usage: qmparcel [-C DIR] add --group N FILE [--delete] [--force]\n"
       "                             [--wait SECONDS]\n"},
  };
  for (const Case& c : cases) {
    cli::Result r = RunHere(c.args);
    // The label reads args[1], so a row added to the table needs at least two words.
    EXPECT_EQ(r.status, 2) << c.args[1];
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(CliUsage, HelpAndVersionNeedNoBoardNoTerminalNoEnvironment) {
  // A directory apart from the fixture's board, so nothing of a board can be found in it; the
  // check at the end that it is still empty shows that neither help nor version writes a file.
  TestDir empty;
  for (const char* flag : {"--help", "-h", "help"}) {
    // The empty map is the child's whole environment: no PATH, no QMPATH, no locale and no TERM.
    cli::Result r = cli::Execute({flag}, {}, empty.path().string());
    EXPECT_EQ(r.status, 0) << flag;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, 7), "Usage:\n");
    for (const char* named : {"QMPATH", "QMPARCEL_DRIVE_<L>", "man qmparcel"})
      EXPECT_NE(r.out.find(named), std::string::npos) << named;
  }
  // After a command, --help is that command's help, as help COMMAND gives it.
  struct Asked {
    std::vector<std::string> args, help;
  };
  // Help wins over a wrong number of operands (add -h x) and over a directory that does not exist
  // (/nowhere), though not over an unknown option, which the table of usage errors holds to status
  // 2.
  for (const Asked& asked : {Asked{{"list", "--help"}, {"help", "list"}}, Asked{{"add", "-h", "x"}, {"help", "add"}},
                             Asked{{"group", "--help"}, {"help", "group"}},
                             Asked{{"group", "create", "--help"}, {"help", "group", "create"}},
                             Asked{{"-C", "/nowhere", "clear", "--help"}, {"-C", "/nowhere", "help", "clear"}}}) {
    cli::Result help = cli::Execute(asked.args, {}, empty.path().string());
    cli::Result same = cli::Execute(asked.help, {}, empty.path().string());
    EXPECT_EQ(help.status, 0) << asked.args[0] << ": --help after a command still helps";
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(help.out, same.out);
    EXPECT_EQ(help.out.substr(0, 7), "Usage:\n");
  }
  cli::Result version = cli::Execute({"--version"}, {}, empty.path().string());
  EXPECT_EQ(version.status, 0);
  // The first 13 bytes hold the version number and its line end, so a new version must be entered
  // here, and the 13 changed if its length differs. Exactly one more line follows.
  EXPECT_EQ(version.out.substr(0, 13), "qmparcel 1.5\n");
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 2);
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

// help COMMAND: the command's forms, what it does, its options and one
// example; a word that begins several commands gives each of them.
TEST_F(CliUsage, HelpOfACommandIsItsFormsOptionsAndExample) {
  // The full text is pinned, so a new option or wording for add must be entered here as well. That
  // its example really runs is checked by the last test.
  EXPECT_EQ(RunHere({"help", "add"}).out,
            "Usage:\n"
            "  qmparcel [-C DIR] add USER FILE [--delete] [--force] [--wait SECONDS]\n"
            "  qmparcel [-C DIR] add --group N FILE [--delete] [--force] [--wait SECONDS]\n"
            "\n"
            "Flags FILE to be sent to USER, who must be in the board's user index, or to\n"
            "every name of group file N. Name FILE as the board's sending software will open\n"
            "it: by its DOS name.\n"
            "\n"
            "Options:\n"
            "  --group N        flag the file for every name of group file N (1 to 5)\n"
            "  --delete         the file is deleted once sent (the entry says YES, else NO)\n"
            "  --force          flag a file that cannot be found all the same\n"
            "  --wait SECONDS   wait at most SECONDS (0: not at all) for another qmparcel or\n"
            "                   a program that holds a file open; then status 5, and nothing\n"
            "                   is changed\n"
            "\n"
            "Example:\n"
            "  qmparcel add \"Carol King\" 'C:\\QM\\FILES\\NEWS.TXT' --delete\n");
  const std::string group = RunHere({"help", "group"}).out;
  std::string each;
  // The order matters: help group must give the four texts in just this order, with one blank line
  // between them, since each text already ends its own last line.
  for (const char* sub : {"list", "create", "purge", "check"})
    each += (each.empty() ? "" : "\n") + RunHere({"help", "group", sub}).out;
  EXPECT_EQ(group, each);
}

// The screen without a terminal, as `su bbs -c qmparcel` starts it: one line
// that says why and how to get a terminal as that user.
TEST_F(CliUsage, TheScreenWithoutATerminalNamesSuAndTheWaysThatGiveOne) {
  // No arguments means the screen. Execute starts the child in a new session, so it has no
  // controlling terminal even when the tests are run from one. The refusal is status 1, not the 2
  // of a usage error.
  cli::Result r = cli::Execute({}, Env(), dir.path().string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  for (const char* named : {"no controlling terminal", "su USER -c", "sudo -u USER -i", "su -P", "su - USER"})
    EXPECT_NE(r.err.find(named), std::string::npos) << named << " in " << r.err;
}

TEST_F(CliUsage, HelpHasOneLinePerFormOfTheInterface) {
  // Compared as a whole and in order, so a form that is added, dropped or moved in the help fails
  // until this list follows. The history form takes two lines and is held as one string with the
  // line end inside.
  const std::vector<std::string> forms = {
      "  qmparcel",
      "  qmparcel --help | -h",
      "  qmparcel help [COMMAND]",
      "  qmparcel --version",
      "  qmparcel [-C DIR] list [--user NAME] [--format text|csv|json] [--wait SECONDS]",
      "  qmparcel [-C DIR] add USER FILE [--delete] [--force] [--wait SECONDS]",
      "  qmparcel [-C DIR] add --group N FILE [--delete] [--force] [--wait SECONDS]",
      "  qmparcel [-C DIR] remove USER FILE [--wait SECONDS]",
      "  qmparcel [-C DIR] clear USER [--wait SECONDS]",
      "  qmparcel [-C DIR] delete-all --yes [--wait SECONDS]",
      "  qmparcel [-C DIR] group list N [--format text|csv|json] [--wait SECONDS]",
      "  qmparcel [-C DIR] group create N [NAME ...] [--wait SECONDS]",
      "  qmparcel [-C DIR] group purge N [--wait SECONDS]",
      "  qmparcel [-C DIR] group check N [--wait SECONDS]",
      "  qmparcel [-C DIR] check [--wait SECONDS]",
      "  qmparcel [-C DIR] users [--format text|csv|json] [--wait SECONDS]",
      "  qmparcel [-C DIR] history [--format text|csv|json] [--limit N] [--user NAME]\n"
      "                            [--file NAME] [--since DATE] [--wait SECONDS]",
      "  qmparcel [-C DIR] restore NUMBER [--yes] [--wait SECONDS]",
  };
  std::istringstream help(RunHere({"--help"}).out);
  std::vector<std::string> given;
  bool in_usage = true;  // up to the first blank line
  for (std::string line; std::getline(help, line);) {
    // Once a blank line has been seen this stays false, so indented lines of later sections are
    // not taken for the rest of a form.
    in_usage = in_usage && !line.empty();
    // This test is not bound to the usage part: a later line that starts with two spaces and
    // qmparcel would count as a form too. A continuation has at least three spaces, so the two
    // cannot be confused.
    if (line.starts_with("  qmparcel"))
      given.push_back(line);
    else if (in_usage && line.starts_with("   ") && !given.empty())
      given.back() += "\n" + line;  // a form goes on
    EXPECT_LE(line.size(), 80u) << "wraps on an 80-column terminal: " << line;
  }
  EXPECT_EQ(given, forms);
}

}  // namespace

namespace {

// A shell line run as cron runs one: no environment but what the line sets,
// no terminal, standard input and output redirected by the line itself.
cli::Result Shell(const std::string& line) {
  // The environment is left empty and the input too, so the command's standard input is at its end
  // at once unless the line redirects it. The status is the shell's own, that of the last command
  // the line ran.
  cli::Invocation run;
  run.program = "/bin/sh";
  run.args = {"-c", line};
  return cli::Execute(run);
}

TEST_F(CliUsage, WorksFromACronLineWithStandardInputAFile) {
  const std::string board = dir.path().string();
  // A fresh Invocation carries the path of the binary under test, which the shell line has to name
  // in full.
  const std::string program = cli::Invocation{}.program;
  dir.Write("names.txt", "SYSOP\nCarol King\n");
  // The cd comes first because the shell opens names.txt relative to the board. With no NAME
  // given, group create takes the names from standard input.
  cli::Result created = Shell("cd " + board + " && QMPATH=" + board + " " + program + " group create 4 < names.txt");
  EXPECT_EQ(created.status, 0) << created.err;
  cli::Result cron =
      Shell("QMPATH=" + board + " " + program + " -C " + board + " add --group 4 FILES/NEWS.TXT --delete >/dev/null");
  EXPECT_EQ(cron.status, 0) << cron.err;
  // Cron mails whatever a job prints, so a success with its output sent to /dev/null has to be
  // silent on standard error as well.
  EXPECT_EQ(cron.err, "");
  EXPECT_EQ(dir.Read("QMRL.LST"), E("SYSOP", "FILES/NEWS.TXT", "YES") + E("CAROL KING", "FILES/NEWS.TXT", "YES"));
}

// A listing that cannot reach its reader is a failure; a change that is on
// disk is not, or a script that tried again would make it twice.
TEST_F(CliUsage, OutputThatCannotBeWrittenFailsAListingButNeverAChangeMade) {
  dir.Write("QMRL.LST", E("SYSOP", "A.ZIP", "NO"));
  const std::string run =
      "QMPATH=" + dir.path().string() + " " + cli::Invocation{}.program + " -C " + dir.path().string();
  // Each write to /dev/full fails as on a full disk, while opening it succeeds.
  cli::Result r = Shell(run + " list --format csv > /dev/full");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.err, "qmparcel: the output could not be written: standard output is closed or full.\n");
  r = Shell(run + " add sysop FILES/NEWS.TXT > /dev/full");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "qmparcel: the change is made, but its report could not be written: standard output is closed "
            "or full.\n");
  // The added entry is there once, which is why the add above answers 0 although its report was
  // lost.
  EXPECT_EQ(dir.Read("QMRL.LST"), E("SYSOP", "A.ZIP", "NO") + E("SYSOP", "FILES/NEWS.TXT", "NO"));
}

}  // namespace

namespace {

// The commands as --help names them in its usage lines ("group create").
std::vector<std::string> CommandsOfTheHelp(const std::string& help) {
  // The [-C DIR] in the prefix leaves out the forms that are no board command: the bare program,
  // --help, help and --version.
  const std::string form = "  qmparcel [-C DIR] ";
  std::vector<std::string> commands;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(form)) continue;
    std::istringstream words(line.substr(form.size()));
    std::string name;
    // Lower-case letters and hyphens make a word of the name; an operand in capitals, a bracket or
    // a leading hyphen ends it. So "group create N [NAME ...]" gives "group create", and
    // "delete-all --yes" gives "delete-all".
    const auto is_word = [](const std::string& w) {
      return w.find_first_not_of("abcdefghijklmnopqrstuvwxyz-") == std::string::npos && !w.starts_with("-");
    };
    for (std::string word; words >> word && is_word(word);) name += (name.empty() ? "" : " ") + word;
    // A command with two forms, such as add, is listed once, and the order of the help is kept.
    if (std::find(commands.begin(), commands.end(), name) == commands.end()) commands.push_back(name);
  }
  return commands;
}

// Each command's help fits an 80-column terminal, and its example runs as
// typed on a board, done or refused but never a usage error, so an example
// cannot go stale when a form or an option changes.
TEST_F(CliUsage, EveryCommandsHelpFitsAndItsExampleRuns) {
  const std::vector<std::string> commands = CommandsOfTheHelp(RunHere({"--help"}).out);
  // Without this, a change in the help's layout that left the list empty would let the loop below
  // pass with nothing tested.
  EXPECT_NE(std::find(commands.begin(), commands.end(), "group create"), commands.end());
  const std::string board = dir.path().string();
  for (const std::string& command : commands) {
    // A two-word command goes in as a single argument here, "group create", unlike the separate
    // words used in the tests above.
    const std::string help = RunHere({"help", command}).out;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << command << ": " << line;
    // The example may have arguments after the command or end right there, hence two searches. The
    // one that fails gives npos, the largest size_t, so std::min picks the one that was found.
    const size_t at = help.find("\nExample:\n  qmparcel " + command + " ");
    const size_t alone = help.find("\nExample:\n  qmparcel " + command + "\n");
    ASSERT_TRUE(at != std::string::npos || alone != std::string::npos) << command << "'s help:\n" << help;
    // The 8 skips the word qmparcel, so example starts with a space, as in " add \"Carol King\"
    // ...", and can be put straight after the binary's path.
    const size_t start = help.find("qmparcel", std::min(at, alone)) + 8;
    const std::string example = help.substr(start, help.find('\n', start) - start);
    SCOPED_TRACE("qmparcel" + example);
    // The shell takes the quotes apart as it would for a user. The examples share one board and
    // run in the order of the help, so each meets what the ones before it have changed, which is
    // one reason a refusal is accepted too.
    cli::Result r = Shell("cd " + board + " && QMPATH=" + board + " LC_ALL=C " + cli::Invocation{}.program + example);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << ": " << r.err;  // done, or refused on this board
    EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
  }
}

}  // namespace
