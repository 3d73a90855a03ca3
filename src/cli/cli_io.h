// What the command line writes: results on standard output, gathered and
// written in large pieces, and refusals as one "qmparcel: ..." line on
// standard error.
#pragma once
#include <string>
#include <string_view>

// Exit statuses of the command line.
enum CliStatus : int {
  kDone = 0,
  kRefused = 1,  // also: check found something
  kUsage = 2,
  kBoardCheck = 3,
  kFileError = 4,
};

// Add text to standard output (written once enough has gathered).
void Out(std::string_view text);
// The buffer itself, for formatters that append in place; call OutFilled after.
std::string& OutBuffer();
void OutFilled();
// Write what standard output still holds. Once a write has failed (a full
// disk, a closed pipe) the rest is dropped.
void FlushOut();
// True when some output could not be written.
bool OutputFailed();
// Write "qmparcel: what" as one line on standard error; kRefused.
int Refuse(std::string_view what);
