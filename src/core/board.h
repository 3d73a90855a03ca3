// The board as a face hands it to the core: one struct of callbacks for all
// the core must tell (a failure no command tests, a note for the operator, a
// long wait) and the state of this run's work on the board. The core knows no
// console and no arguments; it reaches a face only through these callbacks.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/dos_file.h"

// Subsystems named by the first group of a fatal report's location.
enum class Subsystem : uint16_t { Shell = 1, Host = 2, Flags = 3, Groups = 4 };

// A call site: subsystem and a number unique within it.
struct Site {
  Subsystem subsystem;
  uint16_t number;
};

// What a long wait is for: another copy of the program holding the board
// lock, or another program (the board's own software) holding a file open.
enum class WaitKind { AnotherCopy, FileOpen };

struct WaitNotice {
  WaitKind kind;
  bool waiting;             // true after about a second; false once that wait is over
  std::string_view file;    // FileOpen: the file as the program names it ("QMRL.LST")
  std::string_view holder;  // FileOpen: who holds it, where /proc shows it ("dosbox, process 4242")
};

struct BoardCallbacks {
  // A failure where no command tests one: the face's fatal report. Must not return.
  void (*fatal)(void* user, int code, Site site, const dos::Failure& failure);
  // A tested failure whose cause is not simply a missing file (no permission,
  // a link refused, no handles left): something the operator is to be told.
  void (*note)(void* user, int code, const dos::Failure& failure);
  // A step the core cannot make at all, in words (a board that cannot be
  // locked): the face refuses it. Must not return.
  void (*refused)(void* user, int code, Site site, std::string_view words);
  // A wait began (after about a second) or ended.
  void (*wait)(void* user, const WaitNotice& notice);
  // During a wait: take in keys typed meanwhile. May be null.
  void (*look)(void* user);
  // True when an ending signal or a Ctrl-Break has been noted.
  bool (*ending)(void* user);
  // A wait that ending() ended, with nothing changed: the face ends the
  // program. Must not return.
  void (*interrupted)(void* user);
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
  Face face = Face::Screen;
  bool history_off = false;   // QMPARCEL_HISTORY=off: no change is recorded
  bool history_told = false;  // the history's failure has been told this run
  // The board lock as this run holds it (see core/board_lock.h).
  int lock_depth = 0;
  int lock_fd = -1;
};

// A board for these callbacks; QMPARCEL_LOCK and QMPARCEL_HISTORY are read here.
Board MakeBoard(const BoardCallbacks* callbacks, void* user);

// End the program with the face's fatal report for the last failure.
[[noreturn]] void FatalIo(Board& board, int code, Site site);
// A file operation's result: anything but 0 ends the program.
inline void Must(Board& board, int code, Site site) {
  if (code != 0) FatalIo(board, code, site);
}
// A tested failure: the operator is told of it unless it is simply a file
// that is not there (or a path on a drive that is mapped but missing).
void NoteFailure(Board& board, int code);
// True when the face asks a long step to stop.
bool StopAsked(Board& board);
