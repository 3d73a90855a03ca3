// The core's side of the callbacks: the failure that ends the program, the
// notes for the operator, and the lock setting of the environment.
#include "core/board.h"

#include "platform/env.h"
#include "platform/process.h"

Board MakeBoard(const BoardCallbacks* callbacks, void* user) {
  Board board;
  board.callbacks = callbacks;
  board.user = user;
  board.lock_off = FindEnvEntry("QMPARCEL_LOCK").value_or("") == "off";
  board.history_off = FindEnvEntry("QMPARCEL_HISTORY").value_or("") == "off";
  return board;
}

// The face's report does not return; should it, the process ends all the same.
void FatalIo(Board& board, int code, Site site) {
  board.callbacks->fatal(board.user, code, site, dos::LastFailure());
  ExitProgram(code);
}

void NoteFailure(Board& board, int code) {
  if (code == dos::kOk || code == dos::kFileNotFound) return;
  const dos::Failure& failure = dos::LastFailure();
  if (code == dos::kPathNotFound && dos::UnmappedDriveVariable(failure.name).empty()) return;
  board.callbacks->note(board.user, code, failure);
}

bool StopAsked(Board& board) { return board.callbacks->stop != nullptr && board.callbacks->stop(board.user); }
