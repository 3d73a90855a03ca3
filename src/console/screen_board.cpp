// The screen's callbacks for the core.
#include "console/screen_board.h"

#include <string>

#include "console/console.h"
#include "console/fatal.h"
#include "core/failure_words.h"
#include "platform/operator_notes.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace {

// The sentence is kept for the end, so the screen stays as the commands draw it.
void Note(void*, int code, const dos::Failure& failure) { AddOperatorNote(FailureSentence(code, failure)); }

// One line below the working window while the wait lasts.
void Wait(void*, const WaitNotice& notice) {
  if (!notice.waiting) {
    ShowNoticeRow("");
  } else if (notice.kind == WaitKind::AnotherCopy) {
    ShowNoticeRow(" Another Copy of QMPARCEL is Working on This Board. Please Wait. . .");
  } else {
    std::string row(1, ' ');  // not " " + ...: GCC 12 warns falsely of an overlap there at -O3
    row += notice.file;
    ShowNoticeRow(row + " Is Open in Another Program. Please Wait. . .");
  }
}

// Kept for the end like the notes: the screen shows not a byte more.
void Unrecorded(void*, std::string_view words) { AddOperatorNote("qmparcel: " + std::string(words) + ".\n"); }

void Look(void*) { LookAtKeyboard(); }
bool Ending(void*) { return EndingSignal() != PendingSignal::None; }

constexpr BoardCallbacks kCallbacks{Note, Wait, Look, Ending, nullptr, Unrecorded};

}  // namespace

// The console it watches and the lock setting are taken afresh each time,
// as a test may start another console or change the environment.
Board& ScreenBoard() {
  static Board board;
  if (board.lock_depth == 0) {
    const Board made = MakeBoard(&kCallbacks, nullptr);
    board.callbacks = made.callbacks;
    board.lock_off = made.lock_off;
    board.history_off = made.history_off;
  }
  board.keyboard_fd = KeyboardFd();
  return board;
}

void EndUnlessDone(const Outcome& outcome) {
  switch (outcome.kind) {
    case Outcome::Kind::Done: return;
    case Outcome::Kind::Failed: FatalReport(outcome.code, outcome.site, outcome.failure);
    case Outcome::Kind::Refused:
    case Outcome::Kind::Busy: FatalRefusal(outcome.code, outcome.site, outcome.words);
    case Outcome::Kind::Interrupted: break;
  }
  CheckEndingSignal();  // a wait that a Ctrl-Break or an ending signal ended ends as a key wait would
  ExitProgram(255);
}
