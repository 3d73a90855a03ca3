// The core's side of the callbacks: the notes for the operator and the
// settings of the environment.
#include "core/board.h"

#include "platform/env.h"

Board MakeBoard(const BoardCallbacks* callbacks, void* user) {
  Board board;
  board.callbacks = callbacks;
  board.user = user;
  board.lock_off = FindEnvEntry("QMPARCEL_LOCK").value_or("") == "off";
  board.history_off = FindEnvEntry("QMPARCEL_HISTORY").value_or("") == "off";
  return board;
}

void NoteFailure(Board& board, int code) { NoteFailure(board, code, dos::LastFailure()); }

// A path on a drive that is not mapped is told, with the variable that maps it.
bool SimplyMissing(int code, std::string_view name) {
  return code == dos::kFileNotFound || (code == dos::kPathNotFound && dos::UnmappedDriveVariable(name).empty());
}

void NoteFailure(Board& board, int code, const dos::Failure& failure) {
  if (code == dos::kOk || SimplyMissing(code, failure.name)) return;
  board.callbacks->note(board.user, code, failure);
}

bool StopAsked(Board& board) { return board.callbacks->stop != nullptr && board.callbacks->stop(board.user); }
