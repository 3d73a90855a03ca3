// The usage text. Each form is one line, so the help, the usage errors and
// the manual page can all be checked against the same list.
#include "cli/usage.h"

#include <string>

#include "cli/cli_io.h"
#include "platform/process.h"

namespace {

struct Form {
  std::string_view command;  // the command it belongs to
  std::string_view line;
};

constexpr Form kForms[] = {
    {"", "qmparcel"},
    {"", "qmparcel --help | -h"},
    {"", "qmparcel help"},
    {"", "qmparcel --version"},
    {"list", "qmparcel [-C DIR] list [--user NAME] [--format text|csv|json]"},
    {"add", "qmparcel [-C DIR] add USER FILE [--delete] [--force]"},
    {"add --group", "qmparcel [-C DIR] add --group N FILE [--delete] [--force]"},
    {"clear", "qmparcel [-C DIR] clear USER"},
    {"delete-all", "qmparcel [-C DIR] delete-all --yes"},
    {"group list", "qmparcel [-C DIR] group list N [--format text|csv|json]"},
    {"group create", "qmparcel [-C DIR] group create N [NAME ...]"},
    {"group purge", "qmparcel [-C DIR] group purge N"},
    {"group check", "qmparcel [-C DIR] group check N"},
    {"check", "qmparcel [-C DIR] check"},
    {"history", "qmparcel [-C DIR] history [--format text|csv|json] [--limit N]"},
    {"restore", "qmparcel [-C DIR] restore NUMBER [--yes]"},
};

constexpr std::string_view kAfterForms =
    "\n"
    "With no arguments qmparcel is the full-screen program. A command works on\n"
    "the board without a terminal: from scripts, cron and the sending software.\n"
    "Every change, on the screen or here, is recorded in .qmparcel/history of the\n"
    "board: history lists them, restore NUMBER puts a file back as it was before one.\n"
    "\n"
    "Options:\n"
    "  -C DIR           run as if started in DIR, the board directory that holds\n"
    "                   QMRL.LST and the group files QMRLGRP.1 to QMRLGRP.5\n"
    "  --user NAME      only the entries of that user\n"
    "  --format FORMAT  text (the default), csv (RFC 4180 with a header row) or json\n"
    "  --group N        flag the file for every name of group file N (1 to 5)\n"
    "  --delete         the file is deleted once sent (the entry says YES, else NO)\n"
    "  --force          flag a file that cannot be found all the same\n"
    "  --yes            confirm that the whole flag list is deleted, or a restore made\n"
    "  --limit N        only the last N changes\n"
    "  -h, --help       this text\n"
    "  --version        the version\n"
    "\n"
    "Environment:\n"
    "  QMPATH                the board's main directory, which holds QMNODE.DAT\n"
    "                        (a Linux path, or a DOS path such as C:\\QM)\n"
    "  QMPARCEL_DRIVE_<L>    the Linux directory that is the root of DOS drive L:\n"
    "                        (QMPARCEL_DRIVE_C=/srv/dos/c), for the board's DOS names\n"
    "  QMPARCEL_CODEPAGE     the board's DOS code page, in which its files hold names:\n"
    "                        437 (the default), 737, 775, 850, 852, 855, 857, 860,\n"
    "                        861, 862, 863, 865, 866, 869 or 1125\n"
    "  QMPARCEL_LOCK=off     work without the board lock, where it cannot be taken\n"
    "  QMPARCEL_HISTORY=off  record no change in the board's .qmparcel/history\n"
    "\n"
    "Exit status:\n"
    "  0  done (check and group check: nothing wrong found)\n"
    "  1  refused, or check or group check found something\n"
    "  2  usage error\n"
    "  3  the board check failed (QMPATH or QMNODE.DAT)\n"
    "  4  a file error (the report and its reason on standard error)\n"
    "  128+N  ended by signal N (SIGINT, SIGTERM, SIGHUP, SIGQUIT)\n"
    "\n"
    "The manual page, man qmparcel, says more of each command and of the files.\n";

}  // namespace

void PrintHelp() {
  std::string text = "Usage:\n";
  for (const Form& form : kForms) text += "  " + std::string(form.line) + "\n";
  Out(text + std::string(kAfterForms));
}

void PrintVersion() {
  Out("qmparcel 1.5\nKeeps the file flags and user groups of a Quillmar bulletin board.\n");
}

int UsageError(std::string_view command, std::string_view what) {
  std::string text = "qmparcel: " + std::string(what) + "\n";
  bool any = false;
  for (const Form& form : kForms)
    if (!command.empty() && (form.command == command || (command == "group" && form.command.starts_with("group ")))) {
      text += "usage: " + std::string(form.line) + "\n";
      any = true;
    }
  if (!any) text += "usage: qmparcel [-C DIR] COMMAND [ARGS]; 'qmparcel --help' lists the commands\n";
  WriteStderr(text);
  return kUsage;
}
