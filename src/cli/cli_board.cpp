// The command line's callbacks for the core.
#include "cli/cli_board.h"

#include <string>

#include "cli/cli_io.h"
#include "cli/cli_text.h"
#include "core/failure_words.h"
#include "platform/operator_notes.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace {

// What was formatted goes out first, then the report line (ended by a bare
// LF, on standard error, as standard output carries the results) and the
// sentence; the status is 4 whatever the number.
void Fatal(void*, int code, Site site, const dos::Failure& failure) {
  FlushOut();
  std::string line = FatalReportLine(code, site);
  WriteStderr(line.erase(line.size() - 2) + "\n" + FailureSentence(code, failure));
  ExitProgram(kFileError);
}

void Note(void*, int code, const dos::Failure& failure) { AddOperatorNote(FailureSentence(code, failure)); }

void Refused(void*, int, Site, std::string_view words) {
  FlushOut();
  Refuse(words);
  ExitProgram(kRefused);
}

void Wait(void*, const WaitNotice& notice) {
  if (notice.kind == WaitKind::AnotherCopy) {
    WriteStderr(notice.waiting ? "qmparcel: another qmparcel is changing this board's files; waiting for it . . .\n"
                               : "qmparcel: the other qmparcel is done; going on.\n");
    return;
  }
  const std::string file = ShownText(notice.file);
  const std::string who = notice.holder.empty() ? "another program" : "another program (" + std::string(notice.holder) + ")";
  WriteStderr(notice.waiting ? "qmparcel: " + file + " is open in " + who + "; waiting until it is closed . . .\n"
                             : "qmparcel: " + file + " is closed; going on.\n");
}

// At once: a script's log shows it beside the change it concerns.
void Unrecorded(void*, std::string_view words) { WriteStderr("qmparcel: " + std::string(words) + ".\n"); }

bool Ending(void*) { return EndingSignal() != PendingSignal::None; }
void Interrupted(void*) { EndIfSignalled(); }

constexpr BoardCallbacks kCallbacks{Fatal, Note, Refused, Wait, nullptr, Ending, Interrupted, Ending, Unrecorded};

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
