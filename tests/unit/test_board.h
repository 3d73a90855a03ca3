// A board for the core alone, without a console: what the core tells its
// face while it works is recorded here; what it hands back is the Outcome
// each call returns, which the tests look at themselves.
#pragma once
#include <sys/resource.h>

#include <string>
#include <vector>

#include "common/virtual_console.h"
#include "core/board.h"
#include "core/failure_words.h"
#include "platform/signals.h"

struct TestBoard {
  struct Heard {
    std::vector<std::string> notes, unrecorded;
    std::vector<bool> waits;  // each wait notice: true when it began, false when it ended
    std::vector<WaitKind> kinds;
    std::vector<long> switches;  // the process's voluntary context switches at each wait notice
  };

  TestBoard() : board(MakeBoard(&kCallbacks, &heard)) {}
  TestBoard(const TestBoard&) = delete;

  Heard heard;
  Board board;

 private:
  static Heard& Of(void* user) { return *static_cast<Heard*>(user); }
  static void Note(void* user, int code, const dos::Failure& failure) {
    Of(user).notes.push_back(FailureSentence(code, failure));
  }
  static void Wait(void* user, const WaitNotice& notice) {
    Of(user).waits.push_back(notice.waiting);
    Of(user).kinds.push_back(notice.kind);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    Of(user).switches.push_back(usage.ru_nvcsw);
  }
  static bool Ending(void*) { return EndingSignal() != PendingSignal::None; }
  static void Unrecorded(void* user, std::string_view words) { Of(user).unrecorded.emplace_back(words); }
  static constexpr BoardCallbacks kCallbacks{Note, Wait, nullptr, Ending, Ending, Unrecorded};
};

#include "core/flag_ops.h"
#include "core/group_ops.h"

// The core's calls as the tests make them when the step is to be done: the
// outcome checked, the call's answer returned.
inline AppendResult AddOne(Board& board, std::string_view name, std::string_view file, uint8_t answer) {
  AppendResult result = AppendResult::NothingToWrite;
  EXPECT_TRUE(AppendUserFlag(board, name, file, answer, result).ok());
  return result;
}
inline GroupAppend AddForGroup(Board& board, const std::vector<std::string>& names, std::string_view file,
                               uint8_t answer, char group = 0) {
  GroupAppend done;
  EXPECT_TRUE(AppendGroupFlags(board, names, file, answer, group, done).ok());
  return done;
}
inline ClearOutcome ClearOf(Board& board, std::string_view target, bool rotate_when_none) {
  ClearOutcome outcome;
  EXPECT_TRUE(ClearUser(board, target, rotate_when_none, outcome).ok());
  return outcome;
}
inline int DeleteList(Board& board) {
  int code = 0;
  EXPECT_TRUE(DeleteFlagList(board, code).ok());
  return code;
}
inline int ReadAll(Board& board, FlagEntries& entries) {
  int code = 0;
  EXPECT_TRUE(ReadAllFlags(board, entries, code).ok());
  return code;
}
inline int Purge(Board& board, char group) {
  int code = 0;
  EXPECT_TRUE(PurgeGroupFile(board, group, code).ok());
  return code;
}
