// Group files QMRLGRP.1 to QMRLGRP.5: plain text, one user name per line,
// CR LF written; the reader takes what any editor may produce (CR LF, a bare
// CR or a bare LF ending a line, Ctrl-Z or the physical end closing the file).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "core/outcome.h"
#include "platform/dos_file.h"

// "QMRLGRP." followed by the group digit.
std::string GroupFileName(char group);

// A text file being read line by line, through a buffer. A read that fails
// ends the text there, and failed says why.
struct TextReader {
  dos::File file;
  Outcome failed;           // a read that failed; the text ends before it
  std::string_view memory;  // read from here instead when no file is open (bytes already read)
  char buffer[4096];
  size_t pos = 0, len = 0;
  bool physical_end = false;
};

// Open a group file for reading only, beside another copy's step on it;
// code is 0 or the DOS error number (5 for anything but a regular file,
// which is never read as a group).
Outcome OpenGroupFile(Board& board, TextReader& reader, char group, int& code);
// Read from bytes in memory instead of a file.
void OpenTextMemory(TextReader& reader, std::string_view bytes);
// True at the physical end or at a Ctrl-Z byte (tested before each read).
bool TextEnded(TextReader& reader);
// The next line, its first capacity characters; the rest up to the line end is skipped.
std::string ReadTextLine(TextReader& reader, size_t capacity);
// Close; the outcome of the reading too (a read that failed).
Outcome CloseTextFile(TextReader& reader);

// How many lines a reader finds in a group file of these bytes.
int64_t CountTextLines(std::string_view bytes);

// Every line of group file n, each cut to capacity, read whole and the file
// closed again, so nothing holds it open while the names are used; code is
// 0, or the open's DOS error number (2 when the group is not there).
Outcome ReadGroupNames(Board& board, char group, size_t capacity, std::vector<std::string>& names, int& code);
