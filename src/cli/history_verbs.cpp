// The history commands of the command line: history lists every change made
// on the board, restore puts a file back as it was before one of them.
// Their entries (forms, options, help, example) follow the run functions.
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "cli/board.h"
#include "cli/cli_board.h"
#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/formats.h"
#include "cli/usage.h"
#include "core/flag_list.h"
#include "core/history.h"
#include "core/history_store.h"
#include "core/restore.h"
#include "platform/dos_file.h"
#include "platform/local_time.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

// A number of changes or a change's number: digits only, 1 or more.
std::optional<int64_t> PositiveNumber(std::string_view text) {
  int64_t number = 0;
  // std::from_chars skips no spaces and takes no plus sign, and it reports an error for empty text
  // or a number beyond int64_t instead of wrapping.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The end test refuses trailing characters: "12x" parses as 12 but stops at the x. The empty
  // test must stand before text[0], which has nothing to read in an empty view. Leading zeros
  // pass, so "007" gives 7.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty() || text[0] == '-' || number <= 0)
    return std::nullopt;
  return number;
}

// Which changes history shows: by the login name that made them, the file
// they changed and the time since when; unset, every one.
struct HistoryFilter {
  std::optional<std::string> user, file;
  std::optional<int64_t> since;  // seconds since the epoch
};

// "3 days" or "1 day" before now; none for anything else.
std::optional<int64_t> DaysAgo(std::string_view text) {
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view unit = text.substr(blank + 1);
  const std::optional<int64_t> days = PositiveNumber(text.substr(0, blank));
  if (!days || *days > 100'000 || (unit != "days" && unit != "day")) return std::nullopt;
  return NowSeconds() - *days * 86'400;
}

// The filter's options checked before any file is touched; a usage error's status, else kDone.
int TakeFilter(const ParsedArgs& args, HistoryFilter& filter) {
  filter.user = args.Value("--user");
  if (std::optional<std::string> file = args.Value("--file")) filter.file = FoldUpper(*file);
  if (std::optional<std::string> since = args.Value("--since")) {
    filter.since = DaysAgo(*since);
    if (!filter.since) filter.since = LocalDateSeconds(*since);
    if (!filter.since)
      return UsageError("history",
                        "--since takes a local date, 2026-12-23 or 2026-12-23T10:00, or a number of "
                        "days, '3 days'");
  }
  return kDone;
}

// Whether the change passes the filter; its fields are read back from the
// journal's bytes only as far as the filter needs them.
bool Passes(const HistoryItem& item, const HistoryFilter& filter, std::string& scratch) {
  if (!filter.user && !filter.file && !filter.since) return true;
  const std::optional<JournalFields> line = SplitJournalLine(item.text);
  if (!line) return false;
  if (filter.user && Unescaped(line->user, scratch) != *filter.user) return false;
  if (filter.file && Unescaped(line->file, scratch) != *filter.file) return false;
  if (!filter.since) return true;
  const std::optional<int64_t> when = UtcSeconds(line->time);
  return when && *when >= *filter.since;
}

// The changes of the listing that the filter lets through, oldest first.
std::vector<const HistoryItem*> Filtered(const std::vector<HistoryItem>& items, const HistoryFilter& filter) {
  std::vector<const HistoryItem*> kept;
  std::string scratch;
  kept.reserve(items.size());
  for (const HistoryItem& item : items)
    if (Passes(item, filter, scratch)) kept.push_back(&item);
  return kept;
}

// Journal lines that are no change are left out, and that is said once.
void TellBadLines(const std::vector<int64_t>& bad) {
  if (bad.empty()) return;
  const std::string lines =
      bad.size() == 1 ? "line " + std::to_string(bad.front())
                      : std::to_string(bad.size()) + " lines (the first is line " + std::to_string(bad.front()) + ")";
  WriteStderr("qmparcel: " + lines + " of " + std::string(kHistoryPlace) +
              "/journal left out: no change, but cut short or edited by hand\n");
}

// "12 entries" or "12 names"; "no file" where there is none.
std::string CountText(const RestorePlan& plan, const std::optional<int64_t>& count) {
  // An absent count and a count of 0 differ: the first means there is no file, the second a file
  // with nothing in it.
  if (!count) return "no file";
  return plan.list ? EntriesText(*count) : NamesText(*count);
}

// A journal time in the local zone with its offset, printable; one that is
// no time (a line edited by hand) as it stands.
std::string LocalTime(const std::string& utc) {
  std::string local;
  return ShownText(LocalTimeOf(utc, local));
}

// "change 12 (D by sysop at 2026-12-23T11:15:02+01:00)"
std::string ChangeText(const RestorePlan& plan) {
  const JournalLine& line = plan.change.line;
  return "change " + std::to_string(line.number) + " (" + ShownText(line.command) + " by " + ShownText(line.user) +
         " at " + LocalTime(line.time) + ")";
}

// The user and the file of one entry an add recorded ("added 1 entry:
// ALICE COOPER, C:\\QM\\FILES\\NEWS.TXT, delete YES"): a DOS name holds no
// comma, so the file is what stands after the last one before the answer.
std::optional<std::pair<std::string, std::string>> AddedEntry(std::string_view change) {
  constexpr std::string_view kAdded = "added 1 entry: ";
  const size_t answer = change.rfind(", delete ");
  if (!change.starts_with(kAdded) || answer == std::string_view::npos || answer < kAdded.size()) return std::nullopt;
  const std::string_view both = change.substr(kAdded.size(), answer - kAdded.size());
  const size_t comma = both.rfind(", ");
  if (comma == std::string_view::npos) return std::nullopt;
  return std::pair{std::string(both.substr(0, comma)), std::string(both.substr(comma + 2))};
}

// What takes back a change that only added: remove for an entry of the
// list (the very command, where the change names one entry), group purge
// for a group that a change made.
std::string WhatTakesItBack(const JournalLine& line) {
  if (!IsListName(line.file))
    return "'qmparcel group purge " + std::string(1, line.file.back()) + "' removes the group it made";
  if (const auto entry = AddedEntry(line.change))
    return "qmparcel remove " + ShellQuoted(ShownText(entry->first)) + " " + ShellQuoted(ShownText(entry->second)) +
           " takes out the entry it added";
  return "'qmparcel remove USER FILE' takes out an entry it added";
}

// What a restore cannot do, in words.
std::string RefusalWords(const RestorePlan& plan, int64_t number) {
  const std::string change = "change " + std::to_string(number);
  switch (plan.check) {
    case RestoreCheck::Ready: break;
    case RestoreCheck::Unknown: return "the history has no " + change + " ('qmparcel history' lists them)";
    case RestoreCheck::NoSnapshot:
      return change + " (" + ShownText(plan.change.line.command) +
             ") replaced no file, so there is nothing to put back; " + WhatTakesItBack(plan.change.line);
    case RestoreCheck::Pruned:
      return "the snapshot of " + change + " was pruned: the history keeps the last 100, at most 64 MiB";
    case RestoreCheck::Missing:
      return "the snapshot of " + change + ", " + std::string(kHistoryPlace) + "/" +
             SnapshotName(number, plan.change.line.file) + ", is missing";
    case RestoreCheck::NotOwnFile:
      return "the journal gives " + change + " the file " + ShownText(plan.change.line.file) +
             ", which is not one of qmparcel's own";
    case RestoreCheck::HistoryOff:
      return "QMPARCEL_HISTORY=off: a restore that is not recorded could not be taken back";
    case RestoreCheck::Unrecordable:
      return plan.why + ": a restore that is not recorded could not be taken back, so nothing was changed";
  }
  return {};
}

// ", taking back changes 4, 6 and 8 with it" where later changes went too
// (past five of them, how many, the first and the last).
std::string TakenWith(const RestorePlan& plan) {
  const size_t count = plan.later.size();
  if (count == 0) return {};
  const auto number = [&plan](size_t i) { return std::to_string(plan.later[i].line.number); };
  if (count > 5)
    return ", taking back the " + std::to_string(count) + " later changes to it (the first " + number(0) +
           ", the last " + number(count - 1) + ") with it";
  std::string numbers = number(0);
  for (size_t i = 1; i < count; ++i) numbers += (i + 1 == count ? " and " : ", ") + number(i);
  return ", taking back change" + std::string(count == 1 ? " " : "s ") + numbers + " with it";
}

// What the restore does to the file, for the question and the answer.
std::string WhatItDoes(const RestorePlan& plan) {
  const std::string file = ShownText(plan.change.line.file);
  // Both phrases start with a bare verb because RestoreCommand sets them after "it would". Undoing
  // a change that made the file means removing it, so only the present count is told there;
  // otherwise the count after the restore comes first, then the present one.
  if (plan.change.snapshot == SnapshotState::NoFileBefore)
    return "remove " + file + " (now " + CountText(plan, plan.now) + "), as it was before " + ChangeText(plan);
  return "put " + file + " back as it was before " + ChangeText(plan) + ": " + CountText(plan, plan.after) + ", now " +
         CountText(plan, plan.now);
}

// The later changes that a restore takes back with it, one a line as the
// history lists them (the time in the local zone).
std::string LaterChanges(const RestorePlan& plan) {
  const std::string file = ShownText(plan.change.line.file);
  if (plan.later.empty()) return "No later change to " + file + " is taken back with it.\n";
  const std::string which =
      plan.later.size() == 1 ? "the later change" : "the " + std::to_string(plan.later.size()) + " later changes";
  std::string text = "It takes back with it " + which + " to " + file + ":\n";
  for (const HistoryEntry& entry : plan.later) {
    const JournalLine& line = entry.line;
    text += "  " + std::to_string(line.number) + "  " + LocalTime(line.time) + "  " + ShownText(line.user) + "  " +
            ShownText(line.command) + "  " + ShownText(line.change) + "\n";
  }
  return text;
}

// Without --yes: what the restore would do, every later change it takes
// back with it, and that it can itself be taken back. Nothing is refused,
// so the status is 0.
int RestorePreview(const RestorePlan& plan, int64_t number) {
  const std::string n = std::to_string(number);
  Out("qmparcel restore " + n + " would " + WhatItDoes(plan) + ".\n" + LaterChanges(plan) +
      "The restore is itself recorded as a change, which a restore of its number takes back.\n"
      "--yes does it: qmparcel restore " +
      n + " --yes\n");
  return kDone;
}

int RestoreNow(int64_t number) {
  RestoreDone done;
  CliEndUnlessDone(Restore(CliBoard(), number, done));
  const RestorePlan& plan = done.plan;
  if (plan.check != RestoreCheck::Ready) return Refuse("restore refused: " + RefusalWords(plan, number));
  const std::string file = ShownText(plan.change.line.file);
  if (done.code == dos::kFileNotFound && plan.change.snapshot == SnapshotState::NoFileBefore)
    return Refuse("restore refused: " + file + " is not there, as it was before change " + std::to_string(number));
  if (done.code != dos::kOk) CliMust(done.code, Site{Subsystem::Shell, 0x4B});
  const std::string before = "before change " + std::to_string(number);
  if (plan.change.snapshot == SnapshotState::NoFileBefore)
    Out(file + " removed, as it was " + before + TakenWith(plan) + ".\n");
  else
    Out(file + " is back as it was " + before + ": " + CountText(plan, plan.after) + TakenWith(plan) + ".\n");
  TellHowToTakeBack();
  return kDone;
}

}  // namespace

int HistoryCommand(const ParsedArgs& args) {
  const std::optional<Format> format = FormatOption(args, "history");
  if (!format) return kUsage;
  std::optional<int64_t> limit;
  if (std::optional<std::string> given = args.Value("--limit"))
    if (!(limit = PositiveNumber(*given))) return UsageError("history", "--limit takes a number of changes, 1 or more");
  HistoryFilter filter;
  if (const int status = TakeFilter(args, filter); status != kDone) return status;
  if (int status = OpenBoard(); status != kDone) return status;
  const HistoryListing listing = ReadHistory(CliBoard());
  if (!listing.why.empty()) return Refuse("history refused: " + listing.why);
  TellBadLines(listing.bad_lines);
  const std::vector<const HistoryItem*> shown = Filtered(listing.items, filter);
  const size_t count = shown.size();
  const size_t from = limit && static_cast<size_t>(*limit) < count ? count - static_cast<size_t>(*limit) : 0;
  Listing rows{*format};
  rows.local_times = *format == Format::Text;
  BeginHistory(rows);
  for (size_t i = from; i < count; ++i) HistoryRow(rows, *shown[i]);
  EndListing(rows);
  return kDone;
}

int RestoreCommand(const ParsedArgs& args) {
  std::optional<int64_t> number = PositiveNumber(args.words[0]);
  if (!number) return UsageError("restore", "NUMBER is the number of a change, as 'qmparcel history' shows it");
  if (int status = OpenBoard(); status != kDone) return status;
  if (args.Has("--yes")) return RestoreNow(*number);
  const RestorePlan plan = PlanRestore(CliBoard(), *number);
  if (plan.check != RestoreCheck::Ready) return Refuse("restore refused: " + RefusalWords(plan, *number));
  return RestorePreview(plan, *number);
}

constexpr std::string_view kHistoryForms[] = {
    "history [--format text|csv|json] [--limit N] [--user NAME] [--file NAME] [--since DATE] [--wait SECONDS]"};
constexpr OptionRule kHistoryOptions[] = {
    kFormatOption,
    {"--limit", "N", "only the last N changes (of those the other options leave)"},
    {"--user", "NAME", "only the changes made by that login name"},
    {"--file", "NAME", "only the changes to that file (QMRL.LST, QMRLGRP.1 ...)"},
    {"--since", "DATE",
     "only the changes since DATE, a local date (2026-12-23, 2026-12-23T10:00) or a number of "
     "days before now ('3 days')"},
    kWaitOption,
};
constexpr CommandEntry kHistoryEntry = {
    .name = "history",
    .forms = kHistoryForms,
    .options = kHistoryOptions,
    .min_words = 0,
    .max_words = 0,
    .run = HistoryCommand,
    .help =
        "Every change made on the board, on the screen or by a command, newest last: its number, time, "
        "user, command, file and what changed. Text shows the time in the local zone with its offset; csv "
        "and json give it in UTC.",
    .example = "qmparcel history --file QMRL.LST --since '7 days'",
};

constexpr std::string_view kRestoreForms[] = {"restore NUMBER [--yes] [--wait SECONDS]"};
constexpr OptionRule kRestoreOptions[] = {{"--yes", "", "put the file back (without it, only say what it would do)"},
                                          kWaitOption};
constexpr CommandEntry kRestoreEntry = {
    .name = "restore",
    .forms = kRestoreForms,
    .options = kRestoreOptions,
    .min_words = 1,
    .max_words = 1,
    .run = RestoreCommand,
    .help =
        "Puts the file that change NUMBER replaced or removed back as it was before that change, taking "
        "back every later change to that file with it; the restore is itself a change that restore takes "
        "back. Without --yes it changes nothing and says what it would do, and which later changes it takes "
        "back.",
    .example = "qmparcel restore 12 --yes",
};
