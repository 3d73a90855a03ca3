// Feeds the group-file line reader arbitrary bytes at the two capacities the
// program reads with (30 when flagging, 255 when listing) and checks that the
// lines it gives are exactly the file's text up to the first Ctrl-Z.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/group_file.h"
#include "fuzz_common.h"

namespace {

constexpr char kCR = 13, kLF = 10, kCtrlZ = 26;

// Read every line the way the commands do: test for the end before each read.
std::vector<std::string> ReadAll(std::string_view bytes, size_t capacity) {
  static TextReader reader;  // 4 KB buffer: keep it off the stack
  OpenTextMemory(reader, bytes);
  std::vector<std::string> lines;
  while (!TextEnded(reader)) {
    lines.push_back(ReadTextLine(reader, capacity));
    Check(lines.size() <= bytes.size(), "every line takes at least one byte");
  }
  return lines;
}

// The lines must rebuild text: each line stands at its place, followed by the
// rest of a cut line (only when it is full), then CR, CR LF, a bare LF, or
// the end. No line holds a CR or an LF.
void CheckRebuilds(std::string_view text, const std::vector<std::string>& lines, size_t capacity) {
  size_t pos = 0;
  bool at_end = false;
  for (const std::string& line : lines) {
    Check(!at_end, "no line after one that reached the end");
    size_t start = pos;
    Check(line.size() <= capacity, "a line fits the capacity");
    Check(line.find(kCR) == std::string::npos, "no CR inside a line");
    Check(line.find(kLF) == std::string::npos, "no LF inside a line");
    Check(text.substr(pos, line.size()) == line, "a line is the text at its place");
    pos += line.size();
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    Check(end == pos || line.size() == capacity, "only a full line was cut");
    pos = end;
    at_end = pos == text.size();
    if (!at_end) {  // a bare LF, or the CR and an LF right after it
      const bool cr = text[pos] == kCR;
      ++pos;
      if (cr && pos < text.size() && text[pos] == kLF) ++pos;
    }
    Check(pos > start, "every line takes at least one byte");
  }
  Check(pos == text.size(), "the lines cover the text up to Ctrl-Z");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string_view text = bytes.substr(0, bytes.find(kCtrlZ));
  for (size_t capacity : {size_t{30}, size_t{255}}) {
    std::vector<std::string> lines = ReadAll(bytes, capacity);
    CheckRebuilds(text, lines, capacity);
  }
  return 0;
}
