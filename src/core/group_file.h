// Group files QMRLGRP.1 to QMRLGRP.5: plain text, one user name per line,
// CR LF written; the reader takes what any editor may produce (CR LF, a bare
// CR or a bare LF ending a line, Ctrl-Z or the physical end closing the file).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/board.h"
#include "platform/dos_file.h"

// "QMRLGRP." followed by the group digit.
std::string GroupFileName(char group);

// A text file being read line by line, through a buffer.
struct TextReader {
  dos::File file;
  Board* board = nullptr;   // whose face hears of a failed read
  std::string_view memory;  // read from here instead when no file is open (tests)
  char buffer[4096];
  size_t pos = 0, len = 0;
  bool physical_end = false;
};

// Open a group file for reading only; 0 or the DOS error number (5 for
// anything but a regular file, which is never read as a group).
int OpenGroupFile(Board& board, TextReader& reader, char group);
// Read from bytes in memory instead of a file.
void OpenTextMemory(TextReader& reader, std::string_view bytes);
// True at the physical end or at a Ctrl-Z byte (tested before each read).
bool TextEnded(TextReader& reader);
// The next line, its first capacity characters; the rest up to the line end is skipped.
std::string ReadTextLine(TextReader& reader, size_t capacity);
void CloseTextFile(TextReader& reader);

// How many lines a reader finds in a group file of these bytes.
int64_t CountTextLines(std::string_view bytes);

// Every line of group file n, each cut to capacity, read whole and the file
// closed again, so nothing holds it open while the names are used: 0, or
// the open's DOS error number (2 when the group is not there).
int ReadGroupNames(Board& board, char group, size_t capacity, std::vector<std::string>& names);
