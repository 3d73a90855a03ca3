// A board for the core alone, without a console: what the core tells its
// face is recorded here, and a failure or a refusal ends the "program" by
// throwing ProcessExit, as the tests' exit hook does.
#pragma once
#include <string>
#include <vector>

#include "common/virtual_console.h"
#include "core/board.h"
#include "core/failure_words.h"
#include "platform/signals.h"

struct TestBoard {
  struct Heard {
    std::vector<std::string> notes, refusals, unrecorded;
    std::vector<bool> waits;  // each wait notice: true when it began, false when it ended
    std::vector<WaitKind> kinds;
  };

  TestBoard() : board(MakeBoard(&kCallbacks, &heard)) {}
  TestBoard(const TestBoard&) = delete;

  Heard heard;
  Board board;

 private:
  static Heard& Of(void* user) { return *static_cast<Heard*>(user); }
  static void Fatal(void*, int code, Site, const dos::Failure&) { throw ProcessExit{code}; }
  static void Note(void* user, int code, const dos::Failure& failure) {
    Of(user).notes.push_back(FailureSentence(code, failure));
  }
  static void Refused(void* user, int code, Site, std::string_view words) {
    Of(user).refusals.emplace_back(words);
    throw ProcessExit{code};
  }
  static void Wait(void* user, const WaitNotice& notice) {
    Of(user).waits.push_back(notice.waiting);
    Of(user).kinds.push_back(notice.kind);
  }
  static bool Ending(void*) { return EndingSignal() != PendingSignal::None; }
  static void Interrupted(void*) { throw ProcessExit{128 + EndingSignalNumber()}; }
  static void Unrecorded(void* user, std::string_view words) { Of(user).unrecorded.emplace_back(words); }
  static constexpr BoardCallbacks kCallbacks{Fatal, Note, Refused, Wait, nullptr, Ending, Interrupted, Ending, Unrecorded};
};
