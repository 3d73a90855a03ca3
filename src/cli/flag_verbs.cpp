// The flag commands of the command line: list, add (one user or a group),
// clear and delete-all. Where the screen would ask, they refuse instead.
#include <string>
#include <utility>
#include <vector>

#include "cli/board.h"
#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/formats.h"
#include "cli/usage.h"
#include "flags/flag_list.h"
#include "flags/flag_ops.h"
#include "groups/group_file.h"
#include "host/user_index.h"
#include "platform/dos_file.h"
#include "platform/operator_notes.h"
#include "shell/console.h"
#include "shell/fatal.h"

namespace {

// "1 entry" or "N entries".
std::string Entries(int64_t n) { return std::to_string(n) + (n == 1 ? " entry" : " entries"); }

// A name or file argument as the screen's line input would give it: code
// page 437, its first capacity characters, folded to upper case. None, and
// the refusal written, when it could not be typed at the screen.
std::optional<std::string> TypedText(const std::string& arg, size_t capacity, const std::string& what) {
  std::optional<std::string> text = ArgumentText(arg);
  const std::string refused = "add refused: the " + what;
  if (!text) Refuse(refused + " holds a character that code page 437 does not have");
  else if (HasControl(*text)) Refuse(refused + " holds a control character");
  else if (text->empty()) Refuse(refused + " is empty");
  else return FoldUpper(text->substr(0, capacity));
  return std::nullopt;
}

// Why the file to send did not open. A cause other than a missing file,
// which the screen keeps for its end, is told here instead, so the refusal
// stays one line that says what really stands in the way.
std::string WhyNotOpened(std::string_view file) {
  std::vector<std::string> notes = TakeOperatorNotes();
  if (notes.empty()) return ShownText(file.substr(0, 35)) + " can't be found";
  notes.pop_back();  // the one the test of the file kept
  for (std::string& note : notes) AddOperatorNote(std::move(note));
  return FailureWords(dos::LastFailure().code);
}

// The file to send is looked for as the screen does (its first 35
// characters, as the entry will name it); one that does not open is
// refused (true, the refusal written) unless --force is given.
bool FileRefused(const std::string& file, const ParsedArgs& args) {
  if (args.Has("--force") || FileToSendOpens(file)) return false;
  Refuse("add refused: " + WhyNotOpened(file) + "; --force flags it all the same");
  return true;
}

// add --group N FILE: one entry per line of the group file.
int AddGroup(const ParsedArgs& args, char group, uint8_t answer) {
  std::optional<std::string> file = TypedText(args.words[0], 40, "file name");
  if (!file) return kRefused;
  if (int status = OpenBoard(); status != kDone) return status;
  TextReader reader;
  if (OpenGroupOrFail(reader, group) != dos::kOk) return Refuse("add refused: " + GroupFileName(group) + " not found");
  if (FileRefused(*file, args)) {
    CloseTextFile(reader);
    return kRefused;
  }
  const int64_t written = AppendGroupFlags(reader, *file, answer);
  CloseTextFile(reader);
  Out(Entries(written) + " written for group " + group + ".\n");
  return kDone;
}

// add USER FILE: one entry, the user looked up in the board's index first.
int AddUser(const ParsedArgs& args, uint8_t answer) {
  std::optional<std::string> user = TypedText(args.words[0], 40, "user name");
  if (!user) return kRefused;
  std::optional<std::string> file = TypedText(args.words[1], 40, "file name");
  if (!file) return kRefused;
  if (int status = OpenBoard(); status != kDone) return status;
  if (!UserExists(*user)) return Refuse("add refused: " + ShownText(*user) + " is not in the board's user index");
  if (FileRefused(*file, args)) return kRefused;
  AppendUserFlag(*user, *file, answer);
  Out(Entries(1) + " written for " + ShownText(user->substr(0, 30)) + ".\n");
  return kDone;
}

}  // namespace

int ListCommand(const ParsedArgs& args) {
  std::optional<Format> format = FormatNamed(args.Value("--format").value_or("text"));
  if (!format) return UsageError("list", "--format takes text, csv or json");
  std::optional<std::string> user;
  if (std::optional<std::string> given = args.Value("--user")) {
    user = ArgumentText(*given);
    if (!user) return Refuse("list refused: the user name holds a character that code page 437 does not have");
    user = FoldUpper(user->substr(0, 30));
  }
  if (int status = OpenBoard(); status != kDone) return status;
  Listing listing{*format};
  BeginFlags(listing);
  const int code = OpenFlagListToRead();
  if (code != dos::kOk && code != dos::kFileNotFound) FatalIo(code, Site{Subsystem::Shell, 0x41});
  if (code == dos::kOk) {
    const int64_t count = FlagCount();
    for (int64_t number = 1; number <= count; ++number) {
      ReadFlag();
      if (!user || FlagRec.Name == *user) FlagRow(listing, number, FlagRec);
    }
    CloseFlagList();
  }
  EndListing(listing);
  return kDone;
}

int AddCommand(const ParsedArgs& args) {
  const uint8_t answer = args.Has("--delete") ? 'Y' : 'N';
  if (std::optional<std::string> group_arg = args.Value("--group")) {
    std::optional<char> group = GroupNumber(*group_arg);
    if (!group) return UsageError("add", "the group number must be 1 to 5");
    if (args.words.size() != 1) return UsageError("add", "add --group takes the group and one FILE");
    return AddGroup(args, *group, answer);
  }
  if (args.words.size() != 2) return UsageError("add", "add takes a USER and a FILE");
  return AddUser(args, answer);
}

int ClearCommand(const ParsedArgs& args) {
  std::optional<std::string> given = ArgumentText(args.words[0]);
  if (!given) return Refuse("clear refused: the user name holds a character that code page 437 does not have");
  const std::string target = FoldUpper(given->substr(0, 30));
  if (int status = OpenBoard(); status != kDone) return status;
  // With no list there is nothing to clear, and none is created for it.
  const ClearOutcome outcome = ClearUser(target, false);
  const std::string who = target.empty() ? "the empty name" : ShownText(target);
  if (outcome.removed == 0) Out("No entries for " + who + ": nothing changed.\n");
  else Out(Entries(outcome.removed) + " removed for " + who + "; the list before is QMRL.BAK.\n");
  return kDone;
}

int DeleteAllCommand(const ParsedArgs& args) {
  if (!args.Has("--yes"))
    return Refuse("delete-all refused: it deletes the whole flag list, with no backup; --yes confirms it");
  if (int status = OpenBoard(); status != kDone) return status;
  const int code = DeleteFlagList();
  if (code == dos::kFileNotFound) Out("No flag list: nothing to delete.\n");
  else if (code != dos::kOk) FatalIo(code, Site{Subsystem::Shell, 0x42});
  else Out("Flag list deleted.\n");
  return kDone;
}
