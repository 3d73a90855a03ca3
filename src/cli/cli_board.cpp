// The command line's callbacks for the core.
#include "cli/cli_board.h"

#include <csignal>
#include <string>

#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "core/failure_words.h"
#include "platform/operator_notes.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/text.h"

namespace {

// What was formatted goes out first, then the report line (ended by a bare
// LF, on standard error, as standard output carries the results) and the
// sentence; the status is 4 whatever the number.
[[noreturn]] void Fatal(int code, Site site, const dos::Failure& failure) {
  FlushOut();
  std::string line = FatalReportLine(code, site);
  WriteStderr(line.erase(line.size() - 2) + "\n" + FailureSentence(code, failure));
  ExitProgram(kFileError);
}

void Note(void*, int code, const dos::Failure& failure) { AddOperatorNote(FailureSentence(code, failure)); }

void Wait(void*, const WaitNotice& notice) {
  if (notice.kind == WaitKind::AnotherCopy) {
    if (!notice.waiting && !notice.done) return;
    WriteStderr(notice.waiting ? "qmparcel: another qmparcel is changing this board's files; waiting for it . . .\n"
                               : "qmparcel: the other qmparcel is done; going on.\n");
    return;
  }
  if (!notice.waiting && !notice.done) return;  // ended or run out: the command's end says so
  const std::string file = ShownText(notice.file);
  const std::string who =
      notice.holder.empty() ? "another program" : "another program (" + PrintableAscii(notice.holder) + ")";
  WriteStderr(notice.waiting ? "qmparcel: " + file + " is open in " + who + "; waiting until it is closed . . .\n"
                             : "qmparcel: " + file + " is closed; going on.\n");
}

// At once: a script's log shows it beside the change it concerns.
void Unrecorded(void*, std::string_view words) { WriteStderr("qmparcel: " + std::string(words) + ".\n"); }

bool Ending(void*) { return EndingSignal() != PendingSignal::None; }

constexpr BoardCallbacks kCallbacks{Note, Wait, nullptr, Ending, Ending, Unrecorded};

}  // namespace

Board& CliBoard() {
  static Board board = [] {
    Board made = MakeBoard(&kCallbacks, nullptr);
    made.face = Face::Cli;
    return made;
  }();
  return board;
}

void EndIfSignalled() {
  const int signo = EndingSignalNumber();
  if (signo == 0) return;
  FlushOut();
  ExitProgram(128 + signo);
}

void CliEndUnlessDone(const Outcome& outcome) {
  switch (outcome.kind) {
    case Outcome::Kind::Done: return;
    case Outcome::Kind::Failed: Fatal(outcome.code, outcome.site, outcome.failure);
    case Outcome::Kind::Refused:
      FlushOut();
      Refuse(outcome.words);
      ExitProgram(kRefused);
    case Outcome::Kind::Busy:
      FlushOut();
      Refuse(outcome.words + "; the wait ran out and nothing was changed");
      ExitProgram(kBusy);
    case Outcome::Kind::Interrupted: break;
  }
  WriteStderr("qmparcel: the wait was interrupted; nothing was changed.\n");
  EndIfSignalled();
  ExitProgram(128 + SIGINT);
}

void CliMust(int code, Site site) {
  if (code != dos::kOk) Fatal(code, site, dos::LastFailure());
}

void TellHowToTakeBack() {
  const std::string number = std::to_string(CliBoard().last_kept);
  if (CliBoard().last_kept != 0) Out("Change " + number + " takes this back: qmparcel restore " + number + "\n");
}
