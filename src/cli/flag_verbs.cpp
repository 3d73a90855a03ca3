// The flag commands of the command line: list, add (one user or a group),
// clear and delete-all. Where the screen would ask, they refuse instead.
#include <algorithm>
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
#include "core/flag_names.h"
#include "core/flag_ops.h"
#include "core/board_format.h"
#include "core/failure_words.h"
#include "core/user_index.h"
#include "platform/dos_file.h"
#include "platform/text.h"

namespace {

constexpr std::string_view kListFull =
    "QMRL.LST holds 32,767 entries, the most the board's programs can count; nothing was written";

// "1 entry" or "N entries".
std::string Entries(int64_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

// The file to send is looked for as the screen does; one that does not open
// is refused (true, the refusal written) unless --force is given. A cause
// other than a missing file is told in the refusal itself.
bool FileRefused(const std::string& file, const ParsedArgs& args) {
  if (args.Has("--force")) return false;
  const FileCheck check = CheckFileToSend(CliBoard(), file);
  if (check.opens) return false;
  const bool missing = check.code == dos::kFileNotFound ||
                       (check.code == dos::kPathNotFound && dos::UnmappedDriveVariable(file).empty());
  const std::string why = missing ? ShownText(file) + " can't be found" : FailureWords(check.code, check.failure);
  Refuse("add refused: " + why + "; --force flags it all the same");
  return true;
}

// The file argument of both forms of add, folded as the list stores it.
std::optional<std::string> FileArgument(const std::string& arg) {
  std::optional<std::string> file = ListArgument(arg, kFileCapacity, false, "add refused:", "the file name");
  if (file) *file = FoldUpper(*file);
  return file;
}

// add --group N FILE: one entry per line of the group file.
int AddGroup(const ParsedArgs& args, char group, uint8_t answer) {
  std::optional<std::string> file = FileArgument(args.words[0]);
  if (!file) return kRefused;
  if (int status = OpenBoard(); status != kDone) return status;
  std::vector<std::string> names;
  if (!ReadGroupOrRefuse(group, kNameCapacity, "add", names)) return kRefused;
  if (FileRefused(*file, args)) return kRefused;
  EndIfSignalled();
  const GroupAppend done = AppendGroupFlags(CliBoard(), names, *file, answer, group);
  if (done.list_full) return Refuse("add refused: " + std::string(kListFull) + " for group " + group);
  Out(Entries(done.written) + " written for group " + group + ".\n");
  EndIfSignalled();
  return kDone;
}

// A name the index does not hold, in words; where the index holds it in
// other capitals beyond ASCII (which are never folded), that spelling.
std::string NotInIndex(const std::string& user) {
  const std::string words = ShownText(user) + " is not in the board's user index";
  if (std::all_of(user.begin(), user.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) return words;
  const std::optional<std::string> spelled = SpellingInIndex(CliBoard(), user, BoardPage());
  if (!spelled) return words;
  return words + ", but " + ShownText(*spelled) +
         " is: letters beyond ASCII match only in the capitals given, as the board's software matches them";
}

// add USER FILE: one entry, the user looked up in the board's index first.
int AddUser(const ParsedArgs& args, uint8_t answer) {
  std::optional<std::string> user = ListArgument(args.words[0], kNameCapacity, false, "add refused:", "the user name");
  if (!user) return kRefused;
  std::optional<std::string> file = FileArgument(args.words[1]);
  if (!file) return kRefused;
  *user = FoldUpper(*user);
  if (int status = OpenBoard(); status != kDone) return status;
  if (!UserExists(CliBoard(), *user)) return Refuse("add refused: " + NotInIndex(*user));
  if (FileRefused(*file, args)) return kRefused;
  EndIfSignalled();
  if (AppendUserFlag(CliBoard(), *user, *file, answer) == AppendResult::ListFull)
    return Refuse("add refused: " + std::string(kListFull));
  Out(Entries(1) + " written for " + ShownText(*user) + ".\n");
  return kDone;
}

}  // namespace

int ListCommand(const ParsedArgs& args) {
  std::optional<Format> format = FormatNamed(args.Value("--format").value_or("text"));
  if (!format) return UsageError("list", "--format takes text, csv or json");
  std::optional<std::string> user;
  if (std::optional<std::string> given = args.Value("--user")) {
    user = ListArgument(*given, kNameCapacity, true, "list refused:", "the user name");
    if (!user) return kRefused;
    *user = StoredName(*user);
  }
  if (int status = OpenBoard(); status != kDone) return status;
  FlagEntries entries;
  const int code = ReadAllFlags(CliBoard(), entries);
  if (code != dos::kOk && code != dos::kFileNotFound) FatalIo(CliBoard(), code, Site{Subsystem::Shell, 0x41});
  Listing listing{*format};
  BeginFlags(listing);
  for (size_t i = 0; i < entries.count; ++i)
    if (!user || entries[i].Name == *user) FlagRow(listing, static_cast<int64_t>(i + 1), entries[i]);
  EndListing(listing);
  return kDone;
}

int AddCommand(const ParsedArgs& args) {
  const uint8_t answer = args.Has("--delete") ? 'Y' : 'N';
  if (std::optional<std::string> group_arg = args.Value("--group")) {
    std::optional<char> group = GroupNumber(*group_arg);
    if (!group) return UsageError("add --group", "the group number must be 1 to 5");
    if (args.words.size() != 1) return UsageError("add --group", "add --group takes the group and one FILE");
    return AddGroup(args, *group, answer);
  }
  if (args.words.size() != 2) return UsageError("add", "add takes a USER and a FILE");
  return AddUser(args, answer);
}

int ClearCommand(const ParsedArgs& args) {
  std::optional<std::string> given = ListArgument(args.words[0], kNameCapacity, true, "clear refused:", "the user name");
  if (!given) return kRefused;
  const std::string target = StoredName(*given);
  if (int status = OpenBoard(); status != kDone) return status;
  // With no list there is nothing to clear, and none is created for it.
  const ClearOutcome outcome = ClearUser(CliBoard(), target, false);
  const std::string who = target.empty() ? "the empty name" : ShownText(target);
  if (outcome.removed == 0) Out("No entries for " + who + ": nothing changed.\n");
  else Out(Entries(outcome.removed) + " removed for " + who + "; the list before is QMRL.BAK.\n");
  return kDone;
}

int DeleteAllCommand(const ParsedArgs& args) {
  if (!args.Has("--yes"))
    return Refuse("delete-all refused: it deletes the whole flag list, with no backup; --yes confirms it");
  if (int status = OpenBoard(); status != kDone) return status;
  const int code = DeleteFlagList(CliBoard());
  if (code == dos::kFileNotFound) Out("No flag list: nothing to delete.\n");
  else if (code != dos::kOk) FatalIo(CliBoard(), code, Site{Subsystem::Shell, 0x42});
  else Out("Flag list deleted.\n");
  return kDone;
}
