// What the command line writes: results on standard output, gathered and
// written in large pieces, and refusals as one "qmparcel: ..." line on
// standard error.
#pragma once
#include <cstddef>
#include <string_view>

// Exit statuses of the command line.
enum CliStatus : int {
  kDone = 0,
  kRefused = 1,  // also: check found something
  kUsage = 2,
  kBoardCheck = 3,
  kFileError = 4,
  kBusy = 5,  // a wait ran out of its --wait: another copy's step or a program holding a file; nothing changed
};

// Add text to standard output (written once enough has gathered).
void Out(std::string_view text);
// The most room one OutRoom may ask for.
constexpr size_t kMostOutRoom = 4096;
// Room for n more bytes (at most kMostOutRoom) after what is gathered, for
// formatters that write in place: where to write them. Call OutAdvance with
// the end of what was written before anything else is put out.
char* OutRoom(size_t n);
void OutAdvance(char* end);
// Write what standard output still holds. Once a write has failed (a full
// disk, a closed pipe) the rest is dropped.
void FlushOut();
// True when some output could not be written.
bool OutputFailed();
// Write "qmparcel: what" as one line on standard error; kRefused.
int Refuse(std::string_view what);
