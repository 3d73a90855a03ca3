// The board as a face hands it to the core: one struct of callbacks for all
// the core must tell while it works (a note for the operator, a long wait, a
// history that cannot be written) and the state of this run's work on the
// board. The core knows no console and no arguments; it reaches a face only
// through these callbacks, and hands back an Outcome for the face to judge.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/outcome.h"
#include "platform/dos_file.h"

// What a long wait is for: another copy of the program holding the board
// lock, or another program (the board's own software) holding a file open.
enum class WaitKind { AnotherCopy, FileOpen };

struct WaitNotice {
  WaitKind kind;
  bool waiting;             // true after about a second; false once that wait is over
  bool done;                // !waiting: it ended because what it waited for came (not ended, not run out)
  std::string_view file;    // FileOpen: the file as the program names it ("QMRL.LST")
  std::string_view holder;  // FileOpen: who holds it, where /proc shows it ("dosbox, process 4242")
};

struct BoardCallbacks {
  // A tested failure whose cause is not simply a missing file (no permission,
  // a link refused, no handles left): something the operator is to be told.
  void (*note)(void* user, int code, const dos::Failure& failure);
  // A wait began (after about a second) or ended.
  void (*wait)(void* user, const WaitNotice& notice);
  // During a wait: take in keys typed meanwhile. May be null.
  void (*look)(void* user);
  // True when an ending signal or a Ctrl-Break has been noted: a wait then
  // ends with nothing changed.
  bool (*ending)(void* user);
  // True when a long step (the entries of a group, the names of a new group)
  // is to stop after the entry it is at. May be null: never.
  bool (*stop)(void* user);
  // The history could not be written, in words (without "qmparcel: " and
  // the full stop); the change goes on. Told once per run. May be null.
  void (*unrecorded)(void* user, std::string_view words);
};

// Which face makes the changes: the history records it.
enum class Face { Screen, Cli };

struct Board {
  const BoardCallbacks* callbacks = nullptr;
  void* user = nullptr;
  int keyboard_fd = -1;    // watched during waits; -1 for none
  bool lock_off = false;   // QMPARCEL_LOCK=off: the sysop runs one copy at a time
  int wait_limit_ms = -1;  // how long a wait may last before the step gives up (Busy); -1: for ever
  Face face = Face::Screen;
  bool history_off = false;   // QMPARCEL_HISTORY=off: no change is recorded
  bool history_told = false;  // the history's failure has been told this run
  int64_t changes_made = 0;   // changes committed this run, for a face that must not report them as failed
  int64_t last_kept = 0;      // the number of the last change this run kept a snapshot of (0: none), which
                              // a restore of that number takes back
  // The board lock as this run holds it (see core/board_lock.h): the lock
  // file's descriptor, and the board directory's, for its syncs.
  int lock_depth = 0;
  int lock_fd = -1;
  int board_dir_fd = -1;
};

// A board for these callbacks; QMPARCEL_LOCK and QMPARCEL_HISTORY are read here.
Board MakeBoard(const BoardCallbacks* callbacks, void* user);

// True when an open's DOS error number says simply that the file name is
// not there: no file (2), or no path (3) on a drive that is mapped.
bool SimplyMissing(int code, std::string_view name);
// A tested failure: the operator is told of it unless it is simply a file
// that is not there (or a path on a drive that is mapped but missing).
void NoteFailure(Board& board, int code);
// The same for a failure the caller kept.
void NoteFailure(Board& board, int code, const dos::Failure& failure);
// True when the face asks a long step to stop.
bool StopAsked(Board& board);
