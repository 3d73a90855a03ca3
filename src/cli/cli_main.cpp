// The command line's dispatch: -C, help, --help and --version first, then
// the command and its arguments checked against its entry before any file
// is touched, so a usage error never changes the board.
#include "cli/cli.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/cli_board.h"
#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/usage.h"
#include "core/failure_words.h"
#include "platform/dos_file.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/work_dir.h"

namespace {

// Every command, in the order the help lists them.
const CommandEntry* const kCommands[] = {
    &kListEntry,      &kAddEntry,         &kRemoveEntry,     &kClearEntry,      &kDeleteAllEntry,
    &kGroupListEntry, &kGroupCreateEntry, &kGroupPurgeEntry, &kGroupCheckEntry, &kCheckEntry,
    &kUsersEntry,     &kHistoryEntry,     &kRestoreEntry,
};

// --help, -h and --version stand alone: anything after them is a mistake
// of the caller, and is said, not passed over.
int AboutTheProgram(std::span<const std::string> args, size_t i) {
  if (i + 1 < args.size()) return UsageError("", "'" + args[i] + "' takes nothing after it");
  if (args[i] == "--version")
    PrintVersion();
  else
    PrintHelp();
  return kDone;
}

// help alone is the whole help; help COMMAND (help group create, help group)
// that command's.
int Help(std::span<const std::string> words) {
  if (words.empty()) {
    PrintHelp();
    return kDone;
  }
  std::string name = words[0];
  for (const std::string& word : words.subspan(1)) name += " " + word;
  if (PrintCommandHelp(name)) return kDone;
  return UsageError("help", "unknown command '" + name + "'; the commands are " + CommandNames());
}

bool IsHelp(std::string_view arg) { return arg == "-h" || arg == "--help"; }

// The command named at args[i] ("group" takes the next word too), moving i past it.
std::string CommandName(std::span<const std::string> args, size_t& i) {
  std::string name = args[i++];
  if (name == "group" && i < args.size() && !args[i].starts_with("-")) name += " " + args[i++];
  return name;
}

// Check the arguments against the command's entry, then go to the -C
// directories in turn and run it.
int RunCommand(const CommandEntry& command, std::span<const std::string> rest, const std::vector<std::string>& dirs) {
  ParsedArgs parsed;
  if (std::string error = ParseArgs(rest, command.options, parsed); !error.empty())
    return UsageError(command.name, error);
  if (parsed.help) {  // asked for, it is given whatever the words
    PrintCommandHelp(command.name);
    return kDone;
  }
  if (parsed.words.size() < command.min_words) return UsageError(command.name, "an argument is missing");
  if (parsed.words.size() > command.max_words) return UsageError(command.name, "too many arguments");
  if (std::optional<std::string> wait = parsed.Value("--wait")) {
    const std::optional<int> limit = WaitLimitMs(*wait);
    if (!limit)
      return UsageError(command.name, "--wait takes a number of seconds from 0 to " + std::to_string(kMostWaitSeconds) +
                                          " (0: do not wait)");
    CliBoard().wait_limit_ms = *limit;
  }
  for (const std::string& dir : dirs)
    if (const int code = ChangeDirectory(dir); code != dos::kOk) {
      WriteStderr(FailureSentence(code, dos::LastFailure()));
      return kBoardCheck;
    }
  return command.run(parsed);
}

// Everything but the end: the status of the command the arguments name.
int Dispatch(const std::vector<std::string>& args) {
  size_t i = 0;
  std::vector<std::string> dirs;  // one at most: no option may be given twice
  for (; i < args.size() && args[i] == "-C"; i += 2) {
    if (i + 1 == args.size() || args[i + 1].empty()) return UsageError("", "-C needs a directory");
    if (!dirs.empty()) return UsageError("", "-C may be given only once");
    dirs.push_back(args[i + 1]);
  }
  if (i == args.size()) return UsageError("", "no command given");
  if (args[i] == "help") return Help(std::span(args).subspan(i + 1));
  if (args[i] == "--version" || IsHelp(args[i])) return AboutTheProgram(args, i);
  if (args[i].starts_with("-")) return UsageError("", "unknown option '" + args[i] + "'");
  const std::string name = CommandName(args, i);
  for (const CommandEntry* command : kCommands)
    if (command->name == name) return RunCommand(*command, std::span(args).subspan(i), dirs);
  if (name == "group" && i + 1 == args.size() && IsHelp(args[i])) return Help(std::span(&name, 1));
  if (name == "group" || name.starts_with("group "))
    return UsageError("group", "group takes list, create, purge or check");
  return UsageError("", "unknown command '" + name + "'");
}

}  // namespace

std::span<const CommandEntry* const> Commands() { return kCommands; }

int RunCommandLine(int argc, char** argv) {
  const CodePage* page = CodePageSetting();
  if (page == nullptr) {
    WriteStderr(CodePageRefusal());
    return kUsage;
  }
  DecideText(*page);
  InstallNotedSignals();
  const int status = Dispatch(std::vector<std::string>(argv + 1, argv + argc));
  FlushOut();
  // Results that did not reach their reader are a failure, not a success;
  // but a change that is on disk is never reported as failed (a script that
  // tried again would make it twice).
  if (!OutputFailed()) return status;
  if (CliBoard().changes_made > 0) {
    WriteStderr(
        "qmparcel: the change is made, but its report could not be written: standard output is closed "
        "or full.\n");
    return status;
  }
  WriteStderr("qmparcel: the output could not be written: standard output is closed or full.\n");
  return kFileError;
}
