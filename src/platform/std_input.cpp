// Reading standard input by lines, going on after interruptions.
#include "platform/std_input.h"

#include <unistd.h>

#include <cerrno>

#include "platform/dos_internal.h"

namespace {

// Take one byte into the line being read; false when a bound is passed.
bool Take(char c, size_t max_lines, size_t max_line, std::string& line, std::vector<std::string>& lines,
          InputEnd& end) {
  if (c != '\n') {
    line += c;
    if (line.size() <= max_line) return true;
    end = InputEnd::LineTooLong;
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (lines.size() == max_lines) {
    end = InputEnd::TooManyLines;
    return false;
  }
  lines.push_back(std::move(line));
  line.clear();
  return true;
}

}  // namespace

int ReadStandardInputLines(size_t max_lines, size_t max_line, std::vector<std::string>& lines, InputEnd& end) {
  end = InputEnd::Whole;
  std::string line;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno == EBADF)) break;  // a closed standard input holds nothing more
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return dos::internal::FailErrno(errno, "read", "standard input");
    for (ssize_t i = 0; i < n; ++i)
      if (!Take(buffer[i], max_lines, max_line, line, lines, end)) return 0;
  }
  if (!line.empty() && !Take('\n', max_lines, max_line, line, lines, end)) return 0;
  return 0;
}
