// The help and the usage errors, made from the commands' entries, so that a
// form or an option is written once. The program's own forms and options,
// the environment and the exit statuses are the texts here.
#include "cli/usage.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "cli/commands.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

constexpr size_t kWidth = 80;       // no line is longer: an 80-column terminal shows each whole
constexpr size_t kTextColumn = 19;  // where an option's text begins
constexpr std::string_view kCommandForm = "qmparcel [-C DIR] ";

// The forms of the program as a whole, after "qmparcel", before the commands'.
constexpr std::string_view kProgramForms[] = {"", "--help | -h", "help [COMMAND]", "--version"};

struct ProgramOption {
  std::string_view label, help;
};
// Named before a command, and so listed before the commands' own options.
constexpr ProgramOption kBoardOption = {
    "-C DIR",
    "run as if started in DIR, the board directory that holds QMRL.LST and the group files QMRLGRP.1 to "
    "QMRLGRP.5"};
// Each stands alone, listed after the commands' options.
constexpr ProgramOption kAloneOptions[] = {
    {"-h, --help", "this text; after a command, the help of that command"},
    {"--version", "the version"},
};

constexpr std::string_view kAbout =
    "With no arguments qmparcel is the full-screen program. A command works on\n"
    "the board without a terminal: from scripts, cron and the sending software.\n"
    "Every change, on the screen or here, is recorded in .qmparcel/history of the\n"
    "board: history lists them, restore NUMBER puts a file back as it was before one.\n";

constexpr std::string_view kEnvironment =
    "Environment:\n"
    "  QMPATH                the board's main directory, which holds QMNODE.DAT\n"
    "                        (a Linux path, or a DOS path such as C:\\QM)\n"
    "  QMPARCEL_DRIVE_<L>    the Linux directory that is the root of DOS drive L:\n"
    "                        (QMPARCEL_DRIVE_C=/srv/dos/c), for the board's DOS names\n"
    "  QMPARCEL_CODEPAGE     the DOS code page the board's files hold names in:\n"
    "                        437 (the default), 737, 775, 850, 852, 855, 857, 860,\n"
    "                        861, 862, 863, 865, 866, 869 or 1125\n"
    "  QMPARCEL_LOCK=off     work without the board lock, where it cannot be taken\n"
    "  QMPARCEL_HISTORY=off  record no change in the board's .qmparcel/history\n";

constexpr std::string_view kExitStatus =
    "Exit status:\n"
    "  0  done (check and group check: nothing wrong found)\n"
    "  1  refused, or check or group check found something\n"
    "  2  usage error\n"
    "  3  the board check failed (QMPATH, QMNODE.DAT, or not the board's directory)\n"
    "  4  a file error (the report and its reason on standard error)\n"
    "  5  busy: a --wait ran out (another qmparcel's step, or a program holding a\n"
    "     file open), and nothing was changed\n"
    "  128+N  ended by signal N (SIGINT, SIGTERM, SIGHUP, SIGQUIT)\n";

constexpr std::string_view kClosing = "The manual page, man qmparcel, says more of each command and of the files.\n";

// The parts one after the other.
std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

// The pieces of a form that a line end may come between: its words, a
// bracketed part ("[--format text|csv|json]") kept whole.
std::vector<std::string_view> FormPieces(std::string_view form) {
  std::vector<std::string_view> pieces;
  size_t start = 0, depth = 0;
  for (size_t i = 0; i <= form.size(); ++i) {
    if (i < form.size() && form[i] != ' ') {
      if (form[i] == '[') ++depth;
      if (form[i] == ']' && depth > 0) --depth;
      continue;
    }
    if (i < form.size() && depth > 0) continue;
    if (i > start) pieces.push_back(form.substr(start, i - start));
    start = i + 1;
  }
  return pieces;
}

// lead and the form on one line, or on several where it would pass the
// width, each further line beginning under the form's second piece.
std::string FormLines(std::string_view lead, std::string_view form) {
  const std::vector<std::string_view> pieces = FormPieces(form);
  std::string out, line(lead);
  size_t indent = lead.size();
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0 && line.size() + 1 + pieces[i].size() > kWidth) {
      out += line + "\n";
      line.assign(indent, ' ');
    } else if (i > 0) {
      line += ' ';
    }
    line += pieces[i];
    if (i == 0) indent = line.size() + 1;
  }
  return out + line + "\n";
}

// "  LABEL" and the text beside it from kTextColumn.
std::string OptionLines(std::string_view label, std::string_view text) {
  std::string line = Joined({"  ", label});
  line.resize(std::max(kTextColumn, line.size() + 2), ' ');
  return WrapWords(line, text, kWidth, kTextColumn);
}

// "--format FORMAT": the option and the value it takes, as the help lists it.
std::string Label(const OptionRule& option) {
  return option.value.empty() ? std::string(option.name) : Joined({option.name, " ", option.value});
}

// One option as every command that takes it has it: once where the texts
// agree, else one line for each command, the command named first.
std::string MergedOption(std::string_view name) {
  std::vector<std::pair<const CommandEntry*, const OptionRule*>> uses;
  for (const CommandEntry* command : Commands())
    for (const OptionRule& option : command->options)
      if (option.name == name) uses.emplace_back(command, &option);
  bool agree = true;
  for (const auto& [command, option] : uses) agree = agree && option->help == uses.front().second->help;
  if (agree) return OptionLines(Label(*uses.front().second), uses.front().second->help);
  std::string text;
  for (const auto& [command, option] : uses) {
    const std::string said = Joined({command->name, ": ", option->help});
    text += OptionLines(text.empty() ? Label(*option) : "", said);
  }
  return text;
}

// Every command's options, each once, in the order the commands name them.
std::string CommandOptions() {
  std::vector<std::string_view> seen;
  std::string text;
  for (const CommandEntry* command : Commands())
    for (const OptionRule& option : command->options)
      if (std::find(seen.begin(), seen.end(), option.name) == seen.end()) {
        seen.push_back(option.name);
        text += MergedOption(option.name);
      }
  return text;
}

// One command's usage, what it does, its options and its example.
std::string CommandHelp(const CommandEntry& command) {
  std::string text = "Usage:\n";
  for (std::string_view form : command.forms) text += FormLines(Joined({"  ", kCommandForm}), form);
  text += '\n';
  text += WrapWords("", command.help, kWidth, 0);
  if (!command.options.empty()) {
    text += "\nOptions:\n";
    for (const OptionRule& option : command.options) text += OptionLines(Label(option), option.help);
  }
  return text + Joined({"\nExample:\n  ", command.example, "\n"});
}

}  // namespace

void PrintHelp() {
  std::string text = "Usage:\n";
  for (std::string_view form : kProgramForms) text += Joined({"  qmparcel", form.empty() ? "" : " ", form, "\n"});
  for (const CommandEntry* command : Commands())
    for (std::string_view form : command->forms) text += FormLines(Joined({"  ", kCommandForm}), form);
  text += Joined({"\n", kAbout, "\nOptions:\n"}) + OptionLines(kBoardOption.label, kBoardOption.help);
  text += CommandOptions();
  for (const ProgramOption& option : kAloneOptions) text += OptionLines(option.label, option.help);
  Out(text + Joined({"\n", kEnvironment, "\n", kExitStatus, "\n", kClosing}));
}

bool PrintCommandHelp(std::string_view name) {
  std::string text;
  for (const CommandEntry* command : Commands())
    if (BeginsWithWords(command->name, name)) text += Joined({text.empty() ? "" : "\n", CommandHelp(*command)});
  if (text.empty() || name.empty()) return false;
  Out(text);
  return true;
}

void PrintVersion() { Out("qmparcel 1.5\nKeeps the file flags and user groups of a Quillmar bulletin board.\n"); }

int UsageError(std::string_view command, std::string_view what) {
  std::string text = Joined({"qmparcel: ", what, "\n"});
  std::string usage;
  if (!command.empty()) {
    for (std::string_view form : kProgramForms)
      if (BeginsWithWords(form, command)) usage += Joined({"usage: qmparcel ", form, "\n"});
    for (const CommandEntry* entry : Commands())
      for (std::string_view form : entry->forms)
        if (BeginsWithWords(form, command)) usage += FormLines(Joined({"usage: ", kCommandForm}), form);
  }
  if (usage.empty()) usage = "usage: qmparcel [-C DIR] COMMAND [ARGS]; 'qmparcel --help' lists the commands\n";
  WriteStderr(text + usage);
  return kUsage;
}

std::string CommandNames() {
  std::string names;
  const std::span<const CommandEntry* const> commands = Commands();
  for (size_t i = 0; i < commands.size(); ++i)
    names += Joined({i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ", commands[i]->name});
  return names;
}
