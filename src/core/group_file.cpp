// The group file text format: the line reader and the CR LF writer.
#include "core/group_file.h"

#include <algorithm>
#include <cstring>

#include "core/board_change.h"

namespace {

constexpr char kCR = 13, kLF = 10, kCtrlZ = 26;

// Make sure a byte is buffered unless the source is exhausted; false at the physical end.
bool Fill(TextReader& r) {
  if (r.pos < r.len) return true;
  if (r.physical_end) return false;
  r.pos = r.len = 0;
  if (r.file.fd < 0) {  // memory source: hand it over in buffer-sized pieces
    r.len = std::min(r.memory.size(), sizeof r.buffer);
    std::memcpy(r.buffer, r.memory.data(), r.len);
    r.memory.remove_prefix(r.len);
  } else if (r.failed.ok()) {
    r.failed = Checked(dos::ReadBytes(r.file, r.buffer, sizeof r.buffer, r.len), Site{Subsystem::Groups, 1});
  }
  if (r.len == 0) r.physical_end = true;
  return r.len > 0;
}

}  // namespace

std::string GroupFileName(char group) { return std::string("QMRLGRP.") + group; }

Outcome OpenGroupFile(Board& board, TextReader& reader, char group, int& code) {
  reader.failed = Outcome{};
  reader.pos = reader.len = 0;
  reader.physical_end = false;
  reader.memory = {};
  return OpenBesideSteps(board, reader.file, GroupFileName(group), dos::Access::ReadOnly, 1, code);
}

void OpenTextMemory(TextReader& reader, std::string_view bytes) {
  reader.file = dos::File{};
  reader.pos = reader.len = 0;
  reader.physical_end = false;
  reader.memory = bytes;
}

bool TextEnded(TextReader& reader) { return !Fill(reader) || reader.buffer[reader.pos] == kCtrlZ; }

// A line ends at a CR (an LF right after it belongs to the line end) or at
// a bare LF, as Linux editors write it: a name can never hold a line feed.
std::string ReadTextLine(TextReader& reader, size_t capacity) {
  std::string line;
  while (!TextEnded(reader) && reader.buffer[reader.pos] != kCR && reader.buffer[reader.pos] != kLF) {
    if (line.size() < capacity) line += reader.buffer[reader.pos];
    ++reader.pos;
  }
  if (Fill(reader) && reader.buffer[reader.pos] == kLF) {
    ++reader.pos;
  } else if (Fill(reader) && reader.buffer[reader.pos] == kCR) {
    ++reader.pos;
    if (Fill(reader) && reader.buffer[reader.pos] == kLF) ++reader.pos;
  }
  return line;
}

Outcome CloseTextFile(TextReader& reader) {
  if (reader.file.fd < 0) return reader.failed;
  const Outcome closed = Checked(dos::Close(reader.file), Site{Subsystem::Groups, 2});
  return reader.failed.ok() ? closed : reader.failed;
}

int64_t CountTextLines(std::string_view bytes) {
  TextReader reader;
  OpenTextMemory(reader, bytes);
  int64_t lines = 0;
  for (; !TextEnded(reader); ++lines) ReadTextLine(reader, 0);
  return lines;
}

Outcome ReadGroupNames(Board& board, char group, size_t capacity, std::vector<std::string>& names, int& code) {
  TextReader reader;
  if (Outcome o = OpenGroupFile(board, reader, group, code); !o.ok() || code != dos::kOk) return o;
  while (!TextEnded(reader)) names.push_back(ReadTextLine(reader, capacity));
  return CloseTextFile(reader);
}
