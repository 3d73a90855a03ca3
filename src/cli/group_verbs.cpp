// The group commands of the command line: list, create, purge and check.
#include <string>
#include <vector>

#include "cli/board.h"
#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/formats.h"
#include "cli/usage.h"
#include "groups/group_file.h"
#include "groups/group_ops.h"
#include "platform/dos_file.h"
#include "platform/std_input.h"
#include "shell/console.h"
#include "shell/fatal.h"

namespace {

// The names to write: the arguments, or else standard input one a line (LF
// or CR LF). Empty lines are skipped, as a group line is never empty.
std::vector<std::string> GivenNames(const ParsedArgs& args) {
  std::vector<std::string> lines(args.words.begin() + 1, args.words.end());
  if (args.words.size() == 1) {
    std::string input;
    Must(ReadStandardInput(input), Site{Subsystem::Shell, 0x43});
    for (size_t start = 0; start < input.size();) {
      size_t end = input.find('\n', start);
      if (end == std::string::npos) end = input.size();
      std::string line = input.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      start = end + 1;
    }
  }
  std::erase_if(lines, [](const std::string& line) { return line.empty(); });
  return lines;
}

// The names in code page 437; false, and the refusal written, for the
// first that cannot be stored.
bool ConvertNames(std::vector<std::string>& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    std::optional<std::string> text = ArgumentText(names[i]);
    const std::string which = "group create refused: name " + std::to_string(i + 1);
    if (text && !HasControl(*text)) {
      names[i] = *text;
      continue;
    }
    Refuse(which + (text ? " holds a control character" : " holds a character that code page 437 does not have"));
    return false;
  }
  return true;
}

// The group number that is the command's first word; none, and the usage
// error written, for anything but 1 to 5.
std::optional<char> GroupWord(const ParsedArgs& args, std::string_view command) {
  std::optional<char> group = GroupNumber(args.words[0]);
  if (!group) UsageError(command, "the group number must be 1 to 5");
  return group;
}

// Open group n for reading; false, and the refusal written, when it is not there.
bool OpenGroupOrRefuse(TextReader& reader, char group, std::string_view command) {
  if (OpenGroupOrFail(reader, group) == dos::kOk) return true;
  Refuse(std::string(command) + " refused: " + GroupFileName(group) + " not found");
  return false;
}

}  // namespace

int GroupListCommand(const ParsedArgs& args) {
  std::optional<char> group = GroupWord(args, "group list");
  if (!group) return kUsage;
  std::optional<Format> format = FormatNamed(args.Value("--format").value_or("text"));
  if (!format) return UsageError("group list", "--format takes text, csv or json");
  if (int status = OpenBoard(); status != kDone) return status;
  TextReader reader;
  if (!OpenGroupOrRefuse(reader, *group, "group list")) return kRefused;
  Listing listing{*format};
  BeginNames(listing);
  for (int64_t number = 1; !TextEnded(reader); ++number) NameRow(listing, number, ReadTextLine(reader, 255));
  CloseTextFile(reader);
  EndListing(listing);
  return kDone;
}

int GroupCreateCommand(const ParsedArgs& args) {
  std::optional<char> group = GroupWord(args, "group create");
  if (!group) return kUsage;
  if (int status = OpenBoard(); status != kDone) return status;
  const std::string exists = "group create refused: " + GroupFileName(*group) + " already exists; purge it first";
  TextReader probe;  // looked at first, so names are not typed in for nothing
  if (OpenGroupOrFail(probe, *group) == dos::kOk) {
    CloseTextFile(probe);
    return Refuse(exists);
  }
  std::vector<std::string> names = GivenNames(args);
  if (!ConvertNames(names)) return kRefused;
  dos::File file;
  if (StartGroup(file, *group) == GroupStart::Exists) return Refuse(exists);
  for (const std::string& name : names) AddGroupName(file, name);
  FinishGroup(file);
  Out(GroupFileName(*group) + " created with " + std::to_string(names.size()) +
      (names.size() == 1 ? " name.\n" : " names.\n"));
  return kDone;
}

int GroupPurgeCommand(const ParsedArgs& args) {
  std::optional<char> group = GroupWord(args, "group purge");
  if (!group) return kUsage;
  if (int status = OpenBoard(); status != kDone) return status;
  const int code = PurgeGroupFile(*group);
  if (code == dos::kFileNotFound) Out(GroupFileName(*group) + " not found: nothing to purge.\n");
  else if (code != dos::kOk) FatalIo(code, Site{Subsystem::Shell, 0x44});
  else Out(GroupFileName(*group) + " purged.\n");
  return kDone;
}

int GroupCheckCommand(const ParsedArgs& args) {
  std::optional<char> group = GroupWord(args, "group check");
  if (!group) return kUsage;
  if (int status = OpenBoard(); status != kDone) return status;
  TextReader reader;
  if (!OpenGroupOrRefuse(reader, *group, "group check")) return kRefused;
  int status = kDone;
  while (!TextEnded(reader)) {
    const std::string line = ReadTextLine(reader, 255);
    const bool found = MemberOnBoard(line);
    Out(std::string(found ? "found    " : "missing  ") + (line.empty() ? "(blank line)" : ShownText(line)) + "\n");
    if (!found) status = kRefused;
  }
  CloseTextFile(reader);
  return status;
}
