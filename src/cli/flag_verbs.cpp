// The flag commands of the command line: list, add (one user or a group),
// clear and delete-all. Where the screen would ask, they refuse instead.
// Their entries (forms, options, help, example) follow the run functions.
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
#include "cli/short_names.h"
#include "cli/usage.h"
#include "core/board_format.h"
#include "core/failure_words.h"
#include "core/flag_names.h"
#include "core/flag_ops.h"
#include "core/history.h"
#include "core/user_index.h"
#include "platform/dos_file.h"
#include "platform/text.h"

namespace {

// Carries out the command line's work on the flag list. A run function settles its arguments
// first, then opens the board, then reads or changes the list, so a bad argument is refused before
// any board file is opened. Calls on CliBoard() report failure through a status handed to
// CliEndUnlessDone, and fill in an outcome that picks the message and the exit status. The entries
// at the end tie each run function to its options and its word counts, and the run functions index
// args.words relying on those counts.
constexpr std::string_view kListFull =
    "QMRL.LST holds 32,767 entries, the most the board's programs can count; nothing was written";

// A group that does not fit: what it needs beside what is free.
std::string GroupTooBig(char group, size_t needed, int64_t free) {
  // Each count picks its own wording: needed 1 and free 0 give "needs 1 entry; 0 are free of", so
  // zero takes the plural.
  return "group " + std::string(1, group) + " needs " + GroupedNumber(static_cast<int64_t>(needed)) +
         (needed == 1 ? " entry; " : " entries; ") + GroupedNumber(free) + (free == 1 ? " is" : " are") + " free of " +
         GroupedNumber(kMaxEntries) + "; nothing was written";
}

// The file to send is looked for as the screen does; one that does not open
// is refused (true, the refusal written) unless --force is given. A cause
// other than a missing file is told in the refusal itself.
bool FileRefused(const std::string& file, const ParsedArgs& args) {
  // With --force the file is not looked for at all, so no cause of failure is told either.
  if (args.Has("--force")) return false;
  const FileCheck check = CheckFileToSend(file);
  if (check.opens) return false;
  const bool missing = SimplyMissing(check.code, file);
  // Another cause, such as a file that is there but does not open, must not be told as a missing
  // one; the short name advice is likewise sought for a missing file alone.
  std::string why = missing ? ShownText(file) + " can't be found" : FailureWords(check.code, check.failure);
  if (const std::string advice = missing ? ShortNameAdvice(file) : ""; !advice.empty()) why += ": " + advice;
  // The status Refuse returns is dropped here; both callers return kRefused themselves on true.
  Refuse("add refused: " + why + "; --force flags it all the same");
  return true;
}

// The file argument of both forms of add, folded as the list stores it.
std::optional<std::string> FileArgument(const std::string& arg) {
  // RemoveCommand folds its file name the same way. The two must stay alike, or remove would no
  // longer match what add stored.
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
  // The whole group is read into names before the list is touched, so a group file that cannot be
  // used leaves the list as it was.
  if (!ReadGroupOrRefuse(group, kNameCapacity, "add", names)) return kRefused;
  if (FileRefused(*file, args)) return kRefused;
  // The last stop before the append: a signal that came while the files were being read ends the
  // command here, with nothing written.
  EndIfSignalled();
  GroupAppend done;
  CliEndUnlessDone(AppendGroupFlags(CliBoard(), names, *file, answer, group, done));
  // A full list is an outcome in done, not a failed status, so it gets past CliEndUnlessDone and
  // has to be tested by itself.
  if (done.list_full) return Refuse("add refused: " + GroupTooBig(group, names.size(), done.free));
  Out(EntriesText(done.written) + " written for group " + group + ".\n");
  // Checked again after the message, so that a signal during the append does not hide that the
  // entries were written.
  EndIfSignalled();
  return kDone;
}

// A name the index does not hold, in words; where the index holds it in
// other capitals beyond ASCII (which are never folded), that spelling.
std::string NotInIndex(const std::string& user) {
  const std::string words = ShownText(user) + " is not in the board's user index";
  // A name all in ASCII was already folded by the caller, so capitals cannot be why it was not
  // found and the second search is skipped. The cast matters where char is signed: byte 0x81 would
  // be -127 there and pass as ASCII.
  if (std::all_of(user.begin(), user.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; })) return words;
  std::optional<std::string> spelled;
  CliEndUnlessDone(SpellingInIndex(CliBoard(), user, BoardPage(), spelled));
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
  bool found = false;
  CliEndUnlessDone(UserExists(CliBoard(), *user, found));
  // The user is checked before the file, so when both are wrong the refusal is about the user.
  if (!found) return Refuse("add refused: " + NotInIndex(*user));
  if (FileRefused(*file, args)) return kRefused;
  EndIfSignalled();
  AppendResult result = AppendResult::NothingToWrite;
  CliEndUnlessDone(AppendUserFlag(CliBoard(), *user, *file, answer, result));
  // One entry that does not fit means there is no room at all, so a fixed text serves where a
  // group needs its counts.
  if (result == AppendResult::ListFull) return Refuse("add refused: " + std::string(kListFull));
  Out(EntriesText(1) + " written for " + ShownText(*user) + ".\n");
  return kDone;
}

}  // namespace

// Without --user the optional stays unset and every entry is shown; a name given as empty is still
// a filter, for entries whose name is empty.
int ListCommand(const ParsedArgs& args) {
  const std::optional<Format> format = FormatOption(args, "list");
  if (!format) return kUsage;
  std::optional<std::string> user;
  if (std::optional<std::string> given = args.Value("--user")) {
    user = ListArgument(*given, kNameCapacity, true, "list refused:", "the user name");
    if (!user) return kRefused;
    *user = StoredName(*user);
  }
  if (int status = OpenBoard(); status != kDone) return status;
  FlagEntries entries;
  int code = 0;
  CliEndUnlessDone(ReadAllFlags(CliBoard(), entries, code));
  // A missing list is shown as an empty one: no lines in text, the header row alone in CSV, "[]"
  // in JSON. Other codes go to CliMust.
  if (code != dos::kFileNotFound) CliMust(code, Site{Subsystem::Shell, 0x41});
  Listing listing{*format};
  BeginFlags(listing);
  // The number is the entry's place in the whole list, not among the rows shown: if the first and
  // fifth entries match the user, the rows are numbered 1 and 5.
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
    // The entry admits one or two words because both forms share it, so each form checks its exact
    // count here, before AddGroup or AddUser indexes the words. "add --group 3 USER FILE" passes
    // the entry's limits and is stopped here.
    if (args.words.size() != 1) return UsageError("add --group", "add --group takes the group and one FILE");
    return AddGroup(args, *group, answer);
  }
  if (args.words.size() != 2) return UsageError("add", "add takes a USER and a FILE");
  return AddUser(args, answer);
}

// Having nothing to remove counts as success, so clearing the same user twice gives kDone both
// times; remove treats that case as a refusal.
int ClearCommand(const ParsedArgs& args) {
  std::optional<std::string> given =
      ListArgument(args.words[0], kNameCapacity, true, "clear refused:", "the user name");
  if (!given) return kRefused;
  const std::string target = StoredName(*given);
  if (int status = OpenBoard(); status != kDone) return status;
  // With no list there is nothing to clear, and none is created for it.
  ClearOutcome outcome;
  CliEndUnlessDone(ClearUser(CliBoard(), target, false, outcome));
  const std::string who = target.empty() ? "the empty name" : ShownText(target);
  if (outcome.removed == 0)
    Out("No entries for " + who + ": nothing changed.\n");
  else
    Out(EntriesText(outcome.removed) + " removed for " + who + "; the list before is QMRL.BAK.\n");
  // The hint on taking the change back is given only when the list did change.
  if (outcome.removed > 0) TellHowToTakeBack();
  return kDone;
}

// Both the name and the file must match an entry. Finding none is refused with a status of its
// own, so a script can tell a mistyped file name from a removal that was made.
int RemoveCommand(const ParsedArgs& args) {
  std::optional<std::string> given =
      ListArgument(args.words[0], kNameCapacity, true, "remove refused:", "the user name");
  if (!given) return kRefused;
  std::optional<std::string> file =
      ListArgument(args.words[1], kFileCapacity, false, "remove refused:", "the file name");
  if (!file) return kRefused;
  const std::string target = StoredName(*given);
  *file = FoldUpper(*file);
  if (int status = OpenBoard(); status != kDone) return status;
  ClearOutcome outcome;
  CliEndUnlessDone(RemoveUserFile(CliBoard(), target, *file, outcome));
  const std::string who = target.empty() ? "the empty name" : ShownText(target);
  if (outcome.removed == 0)
    return Refuse("remove refused: the list has no entry of " + who + " for " + ShownText(*file) +
                  "; nothing was changed");
  Out(EntriesText(outcome.removed) + " removed for " + who + ", " + ShownText(*file) +
      "; the list before is QMRL.BAK.\n");
  TellHowToTakeBack();
  return kDone;
}

// The confirmation is tested before the board is opened, so without --yes not even a wait for
// another program can happen.
int DeleteAllCommand(const ParsedArgs& args) {
  if (!args.Has("--yes"))
    return Refuse(
        "delete-all refused: it deletes the whole flag list (the history keeps it, and 'qmparcel "
        "restore' puts it back); --yes confirms it");
  if (int status = OpenBoard(); status != kDone) return status;
  int code = 0;
  CliEndUnlessDone(DeleteFlagList(CliBoard(), code));
  // The list being gone already is the state asked for, so it ends in kDone, but without the hint,
  // as there is no deletion to take back.
  if (code == dos::kFileNotFound)
    Out("No flag list: nothing to delete.\n");
  else if (code != dos::kOk)
    CliMust(code, Site{Subsystem::Shell, 0x42});
  else {
    Out("Flag list deleted.\n");
    TellHowToTakeBack();
  }
  return kDone;
}

constexpr std::string_view kListForms[] = {"list [--user NAME] [--format text|csv|json] [--wait SECONDS]"};
constexpr OptionRule kListOptions[] = {{"--user", "NAME", "only the entries of that user"}, kFormatOption, kWaitOption};
// The extern declaration in commands.h gives this entry external linkage; a constexpr object at
// namespace scope would otherwise be private to its file and Commands() could not refer to it.
constexpr CommandEntry kListEntry = {
    .name = "list",
    .forms = kListForms,
    .options = kListOptions,
    .min_words = 0,
    .max_words = 0,
    .run = ListCommand,
    .help = "The flag list, one entry a line: the user, the file to send and whether it is deleted once sent.",
    .example = "qmparcel list --user \"Carol King\" --format csv",
};

constexpr std::string_view kAddForms[] = {"add USER FILE [--delete] [--force] [--wait SECONDS]",
                                          "add --group N FILE [--delete] [--force] [--wait SECONDS]"};
// One table serves both forms, so the parser takes --group as optional and AddCommand chooses the
// form by its presence.
constexpr OptionRule kAddOptions[] = {
    {"--group", "N", "flag the file for every name of group file N (1 to 5)"},
    {"--delete", "", "the file is deleted once sent (the entry says YES, else NO)"},
    {"--force", "", "flag a file that cannot be found all the same"},
    kWaitOption,
};
constexpr CommandEntry kAddEntry = {
    .name = "add",
    .forms = kAddForms,
    .options = kAddOptions,
    .min_words = 1,
    .max_words = 2,
    .run = AddCommand,
    .help =
        "Flags FILE to be sent to USER, who must be in the board's user index, or to every name of group "
        "file N. Name FILE as the board's sending software will open it: by its DOS name.",
    .example = "qmparcel add \"Carol King\" 'C:\\QM\\FILES\\NEWS.TXT' --delete",
};

constexpr std::string_view kRemoveForms[] = {"remove USER FILE [--wait SECONDS]"};
// Equal limits of two let RemoveCommand read words[0] and words[1] without a check; lowering
// min_words would need one there.
constexpr CommandEntry kRemoveEntry = {
    .name = "remove",
    .forms = kRemoveForms,
    .options = kWaitOnly,
    .min_words = 2,
    .max_words = 2,
    .run = RemoveCommand,
    .help =
        "Removes the flags of FILE for USER and no other; the list as it was before is kept as QMRL.BAK. "
        "Status 1 when USER has no flag of FILE.",
    .example = "qmparcel remove \"Carol King\" 'C:\\QM\\FILES\\NEWS.TXT'",
};

constexpr std::string_view kClearForms[] = {"clear USER [--wait SECONDS]"};
constexpr CommandEntry kClearEntry = {
    .name = "clear",
    .forms = kClearForms,
    .options = kWaitOnly,
    .min_words = 1,
    .max_words = 1,
    .run = ClearCommand,
    .help = "Removes every flag of USER; the list as it was before is kept as QMRL.BAK.",
    .example = "qmparcel clear \"Carol King\"",
};

constexpr std::string_view kDeleteAllForms[] = {"delete-all --yes [--wait SECONDS]"};
// To the parser --yes is an option like the others; that it is required is enforced in
// DeleteAllCommand.
constexpr OptionRule kDeleteAllOptions[] = {{"--yes", "", "confirm that the whole flag list is deleted"}, kWaitOption};
constexpr CommandEntry kDeleteAllEntry = {
    .name = "delete-all",
    .forms = kDeleteAllForms,
    .options = kDeleteAllOptions,
    .min_words = 0,
    .max_words = 0,
    .run = DeleteAllCommand,
    .help =
        "Deletes the whole flag list; the history keeps it, and restore puts it back. Without --yes it "
        "refuses and changes nothing.",
    .example = "qmparcel delete-all --yes",
};
