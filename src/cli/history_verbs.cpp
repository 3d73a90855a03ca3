// The history commands of the command line: history lists every change made
// on the board, restore puts a file back as it was before one of them.
// Their entries (forms, options, help, example) follow the run functions.
#include <charconv>
#include <string>

#include "cli/board.h"
#include "cli/cli_board.h"
#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/formats.h"
#include "cli/usage.h"
#include "core/history.h"
#include "core/history_store.h"
#include "core/restore.h"
#include "platform/dos_file.h"
#include "platform/process.h"

namespace {

// A number of changes or a change's number: digits only, 1 or more.
std::optional<int64_t> PositiveNumber(std::string_view text) {
  int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty() || text[0] == '-' || number <= 0)
    return std::nullopt;
  return number;
}

// Journal lines that are no change are left out, and that is said once.
void TellBadLines(const std::vector<int64_t>& bad) {
  if (bad.empty()) return;
  const std::string lines = bad.size() == 1 ? "line " + std::to_string(bad.front())
                                            : std::to_string(bad.size()) + " lines (the first is line " +
                                                  std::to_string(bad.front()) + ")";
  WriteStderr("qmparcel: " + lines + " of " + std::string(kHistoryPlace) +
              "/journal left out: no change, but cut short or edited by hand\n");
}

// "12 entries" or "12 names"; "no file" where there is none.
std::string CountText(const RestorePlan& plan, const std::optional<int64_t>& count) {
  if (!count) return "no file";
  return plan.list ? EntriesText(*count) : NamesText(*count);
}

// "change 12 (D by sysop at 2026-12-23T10:15:02Z)"
std::string ChangeText(const RestorePlan& plan) {
  const JournalLine& line = plan.change.line;
  return "change " + std::to_string(line.number) + " (" + ShownText(line.command) + " by " + ShownText(line.user) +
         " at " + line.time + ")";
}

// What a restore cannot do, in words.
std::string RefusalWords(const RestorePlan& plan, int64_t number) {
  const std::string change = "change " + std::to_string(number);
  switch (plan.check) {
    case RestoreCheck::Ready: break;
    case RestoreCheck::Unknown: return "the history has no " + change + " ('qmparcel history' lists them)";
    case RestoreCheck::NoSnapshot: return change + " (" + ShownText(plan.change.line.command) + ") replaced no file, so there is nothing to put back";
    case RestoreCheck::Pruned: return "the snapshot of " + change + " was pruned: the history keeps the last 100, at most 64 MiB";
    case RestoreCheck::Missing:
      return "the snapshot of " + change + ", " + std::string(kHistoryPlace) + "/" +
             SnapshotName(number, plan.change.line.file) + ", is missing";
    case RestoreCheck::NotOwnFile:
      return "the journal gives " + change + " the file " + ShownText(plan.change.line.file) + ", which is not one of qmparcel's own";
    case RestoreCheck::HistoryOff: return "QMPARCEL_HISTORY=off: a restore that is not recorded could not be taken back";
    case RestoreCheck::Unrecordable: return plan.why + ": a restore that is not recorded could not be taken back, so nothing was changed";
  }
  return {};
}

// What the restore does to the file, for the question and the answer.
std::string WhatItDoes(const RestorePlan& plan) {
  const std::string file = ShownText(plan.change.line.file);
  if (plan.change.snapshot == SnapshotState::NoFileBefore)
    return "remove " + file + " (now " + CountText(plan, plan.now) + "), as it was before " + ChangeText(plan);
  return "put " + file + " back as it was before " + ChangeText(plan) + ": " + CountText(plan, plan.after) + ", now " +
         CountText(plan, plan.now);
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
  const std::string back = ".\nChange " + std::to_string(done.number) + " takes this back: qmparcel restore " +
                           std::to_string(done.number) + "\n";
  if (plan.change.snapshot == SnapshotState::NoFileBefore) Out(file + " removed, as it was before change " + std::to_string(number) + back);
  else Out(file + " is back as it was before change " + std::to_string(number) + ": " + CountText(plan, plan.after) + back);
  return kDone;
}

}  // namespace

int HistoryCommand(const ParsedArgs& args) {
  std::optional<Format> format = FormatNamed(args.Value("--format").value_or("text"));
  if (!format) return UsageError("history", "--format takes text, csv or json");
  std::optional<int64_t> limit;
  if (std::optional<std::string> given = args.Value("--limit"))
    if (!(limit = PositiveNumber(*given))) return UsageError("history", "--limit takes a number of changes, 1 or more");
  if (int status = OpenBoard(); status != kDone) return status;
  const HistoryListing listing = ReadHistory(CliBoard());
  if (!listing.why.empty()) return Refuse("history refused: " + listing.why);
  TellBadLines(listing.bad_lines);
  const size_t count = listing.items.size();
  const size_t from = limit && static_cast<size_t>(*limit) < count ? count - static_cast<size_t>(*limit) : 0;
  Listing rows{*format};
  BeginHistory(rows);
  for (size_t i = from; i < count; ++i) HistoryRow(rows, listing.items[i]);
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
  return Refuse("restore refused: it would " + WhatItDoes(plan) + "; --yes confirms it");
}

constexpr std::string_view kHistoryForms[] = {"history [--format text|csv|json] [--limit N]"};
constexpr OptionRule kHistoryOptions[] = {kFormatOption, {"--limit", "N", "only the last N changes"}};
constexpr CommandEntry kHistoryEntry = {
    .name = "history",
    .forms = kHistoryForms,
    .options = kHistoryOptions,
    .min_words = 0,
    .max_words = 0,
    .run = HistoryCommand,
    .help = "Every change made on the board, on the screen or by a command, newest last: its number, time, "
            "user, command, file and what changed.",
    .example = "qmparcel history --limit 10",
};

constexpr std::string_view kRestoreForms[] = {"restore NUMBER [--yes]"};
constexpr OptionRule kRestoreOptions[] = {{"--yes", "", "confirm that the file is put back"}};
constexpr CommandEntry kRestoreEntry = {
    .name = "restore",
    .forms = kRestoreForms,
    .options = kRestoreOptions,
    .min_words = 1,
    .max_words = 1,
    .run = RestoreCommand,
    .help = "Puts the file that change NUMBER replaced or removed back as it was before that change. Without "
            "--yes it changes nothing and says what it would do.",
    .example = "qmparcel restore 12 --yes",
};
