// The group commands of the command line: list, create, purge and check;
// their entries (forms, options, help, example) follow the run functions.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli/board.h"
#include "cli/cli_board.h"
#include "cli/cli_io.h"
#include "cli/cli_names.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/formats.h"
#include "cli/usage.h"
#include "core/board_format.h"
#include "core/flag_names.h"
#include "core/group_file.h"
#include "core/group_ops.h"
#include "core/history.h"
#include "core/user_index.h"
#include "platform/dos_file.h"
#include "platform/operator_notes.h"
#include "platform/std_input.h"

namespace {

// A group never needs more names than the flag list can take entries for
// one file, and no name line of a sane input is longer than this.
constexpr size_t kMostNames = kMaxEntries;
constexpr size_t kLongestLine = 1024;
// Room for one line of group check's report.
constexpr size_t kCheckRowRoom = 9 + kGroupLineCapacity * kMostPerByte + 2;
static_assert(kCheckRowRoom <= kMostOutRoom);

// The lines of standard input, within bounds; false, and the refusal
// written, when a bound was passed.
bool InputNames(std::vector<std::string>& lines) {
  InputEnd end = InputEnd::Whole;
  CliMust(ReadStandardInputLines(kMostNames, kLongestLine, lines, end), Site{Subsystem::Shell, 0x43});
  if (end == InputEnd::Whole) return true;
  if (end == InputEnd::TooManyLines)
    Refuse(
        "group create refused: standard input holds more than 32,767 lines, more names than the flag list "
        "can take entries for one file");
  else
    Refuse("group create refused: line " + std::to_string(lines.size() + 1) + " of standard input is longer than " +
           std::to_string(kLongestLine) + " bytes");
  return false;
}

// The names to write: the arguments, or else standard input one a line (LF
// or CR LF), each as the list can hold it, in place. Empty lines are
// skipped, as a group line is never empty. False, and the refusal written,
// for the first that cannot be stored.
bool GivenNames(const ParsedArgs& args, std::vector<std::string>& names) {
  names.assign(args.words.begin() + 1, args.words.end());
  if (args.words.size() == 1 && !InputNames(names)) return false;
  std::erase_if(names, [](const std::string& line) { return line.empty(); });
  for (size_t i = 0; i < names.size(); ++i) {
    std::optional<std::string> name =
        ListArgument(names[i], kNameCapacity, false, "group create refused:", "name " + std::to_string(i + 1));
    if (!name) return false;
    names[i] = std::move(*name);
  }
  return true;
}

// How many of names the board's user index does not hold, as G would flag
// them; none, and the cause kept out of the way, when the index cannot be
// read (group create never needed it, and must not fail for it).
std::optional<size_t> NamesNotOnTheBoard(const std::vector<std::string>& names) {
  UserNames users;
  const Outcome read = ReadUserNames(CliBoard(), users);
  if (read.kind == Outcome::Kind::Failed) {
    TakeOperatorNotes();
    return std::nullopt;
  }
  CliEndUnlessDone(read);
  return static_cast<size_t>(std::count_if(
      names.begin(), names.end(), [&users](const std::string& name) { return !users.contains(StoredName(name)); }));
}

// "N of them are not on the board: ..." after a group is made.
void TellNamesNotOnTheBoard(char group, const std::optional<size_t>& unknown) {
  const std::string check = "'qmparcel group check " + std::string(1, group) + "'";
  if (!unknown)
    Out("The names were not looked up: the board's user index cannot be read ('qmparcel check' says why).\n");
  else if (*unknown == 1)
    Out("1 of them is not on the board: " + check + " lists it.\n");
  else if (*unknown > 1)
    Out(std::to_string(*unknown) + " of them are not on the board: " + check + " lists them.\n");
}

// The group number that is the command's first word; none, and the usage
// error written, for anything but 1 to 5.
std::optional<char> GroupWord(const ParsedArgs& args, std::string_view command) {
  std::optional<char> group = GroupNumber(args.words[0]);
  if (!group) UsageError(command, "the group number must be 1 to 5");
  return group;
}

}  // namespace

int GroupListCommand(const ParsedArgs& args) {
  std::optional<char> group = GroupWord(args, "group list");
  if (!group) return kUsage;
  const std::optional<Format> format = FormatOption(args, "group list");
  if (!format) return kUsage;
  if (int status = OpenBoard(); status != kDone) return status;
  std::vector<std::string> lines;  // read whole first: a slow reader of the output holds no file open
  if (!ReadGroupOrRefuse(*group, kGroupLineCapacity, "group list", lines)) return kRefused;
  Listing listing{*format};
  BeginNames(listing);
  for (size_t i = 0; i < lines.size(); ++i) NameRow(listing, static_cast<int64_t>(i + 1), lines[i]);
  EndListing(listing);
  return kDone;
}

int GroupCreateCommand(const ParsedArgs& args) {
  std::optional<char> group = GroupWord(args, "group create");
  if (!group) return kUsage;
  if (int status = OpenBoard(); status != kDone) return status;
  const std::string exists = "group create refused: " + GroupFileName(*group) + " already exists; purge it first";
  bool there = false;
  CliEndUnlessDone(GroupThere(CliBoard(), *group, there));
  if (there) return Refuse(exists);  // looked at first, so names are not typed in for nothing
  std::vector<std::string> names;
  if (!GivenNames(args, names)) return kRefused;
  EndIfSignalled();
  // Looked up before the group is made, so nothing can fail once it is.
  const std::optional<size_t> unknown = NamesNotOnTheBoard(names);
  GroupStart start = GroupStart::Exists;
  CliEndUnlessDone(CreateGroupWithNames(CliBoard(), *group, names, start));
  if (start == GroupStart::Exists) return Refuse(exists);
  Out(GroupFileName(*group) + " created with " + NamesText(static_cast<int64_t>(names.size())) + ".\n");
  TellNamesNotOnTheBoard(*group, unknown);
  return kDone;
}

int GroupPurgeCommand(const ParsedArgs& args) {
  std::optional<char> group = GroupWord(args, "group purge");
  if (!group) return kUsage;
  if (int status = OpenBoard(); status != kDone) return status;
  int code = 0;
  CliEndUnlessDone(PurgeGroupFile(CliBoard(), *group, code));
  if (code == dos::kFileNotFound) return Refuse("group purge refused: " + GroupFileName(*group) + " not found");
  if (code != dos::kOk) CliMust(code, Site{Subsystem::Shell, 0x4A});
  Out(GroupFileName(*group) + " purged.\n");
  TellHowToTakeBack();
  return kDone;
}

int GroupCheckCommand(const ParsedArgs& args) {
  std::optional<char> group = GroupWord(args, "group check");
  if (!group) return kUsage;
  if (int status = OpenBoard(); status != kDone) return status;
  std::vector<std::string> lines;
  if (!ReadGroupOrRefuse(*group, kGroupLineCapacity, "group check", lines)) return kRefused;
  UserNames users;
  CliEndUnlessDone(ReadUserNames(CliBoard(), users));
  int64_t missing = 0;
  for (const std::string& line : lines) {
    const bool found = users.contains(StoredName(line));
    char* out = OutRoom(kCheckRowRoom);
    std::memcpy(out, found ? "found    " : "missing  ", 9);
    out = line.empty() ? std::copy_n("(blank line)", 12, out + 9) : PutShown(out + 9, line);
    *out++ = '\n';
    OutAdvance(out);
    if (!found) ++missing;
  }
  const int64_t all = static_cast<int64_t>(lines.size());
  Out(NamesText(all) + ": " + std::to_string(all - missing) + " found, " + std::to_string(missing) + " missing.\n");
  return missing == 0 ? kDone : kRefused;
}

constexpr std::string_view kGroupListForms[] = {"group list N [--format text|csv|json] [--wait SECONDS]"};
constexpr OptionRule kGroupListOptions[] = {kFormatOption, kWaitOption};
constexpr CommandEntry kGroupListEntry = {
    .name = "group list",
    .forms = kGroupListForms,
    .options = kGroupListOptions,
    .min_words = 1,
    .max_words = 1,
    .run = GroupListCommand,
    .help = "The names of group file N (1 to 5), one a line.",
    .example = "qmparcel group list 1 --format json",
};

constexpr std::string_view kGroupCreateForms[] = {"group create N [NAME ...] [--wait SECONDS]"};
constexpr CommandEntry kGroupCreateEntry = {
    .name = "group create",
    .forms = kGroupCreateForms,
    .options = kWaitOnly,
    .min_words = 1,
    .max_words = kAnyWords,
    .run = GroupCreateCommand,
    .help =
        "Creates group file N with the names given or, when none are given, with the lines of standard "
        "input, one name a line, and says how many of them are not on the board. An existing group is "
        "refused: purge it first.",
    .example = "qmparcel group create 2 SYSOP \"Carol King\"",
};

constexpr std::string_view kGroupPurgeForms[] = {"group purge N [--wait SECONDS]"};
constexpr CommandEntry kGroupPurgeEntry = {
    .name = "group purge",
    .forms = kGroupPurgeForms,
    .options = kWaitOnly,
    .min_words = 1,
    .max_words = 1,
    .run = GroupPurgeCommand,
    .help = "Deletes group file N; the history keeps it, and restore puts it back.",
    .example = "qmparcel group purge 2",
};

constexpr std::string_view kGroupCheckForms[] = {"group check N [--wait SECONDS]"};
constexpr CommandEntry kGroupCheckEntry = {
    .name = "group check",
    .forms = kGroupCheckForms,
    .options = kWaitOnly,
    .min_words = 1,
    .max_words = 1,
    .run = GroupCheckCommand,
    .help =
        "Each name of group file N and whether the board's user index holds it, then how many are "
        "missing; status 1 when one is.",
    .example = "qmparcel group check 2",
};
