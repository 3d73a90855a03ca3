// Reading standard input by lines, going on after interruptions. Each piece
// read (16 KiB: a pipe's writes come in pieces of at most 64 KiB, and a
// larger buffer only costs stack pages) is cut at its line feeds and taken
// a line's run at a time.
#include "platform/std_input.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/dos_internal.h"

namespace {

// A line is whole: without the CR before its LF, it joins the others. False
// when it is one line too many.
bool EndLine(size_t max_lines, std::string& line, std::vector<std::string>& lines, InputEnd& end) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (lines.size() == max_lines) {
    end = InputEnd::TooManyLines;
    return false;
  }
  lines.push_back(std::move(line));
  line.clear();
  return true;
}

// Take a piece of input into the lines: false when a bound is passed. A
// line's bytes count with the CR that may end it.
bool TakePiece(std::string_view piece, size_t max_lines, size_t max_line, std::string& line,
               std::vector<std::string>& lines, InputEnd& end) {
  for (;;) {
    const size_t feed = piece.find('\n');
    line.append(piece.substr(0, feed));
    if (line.size() > max_line) {
      end = InputEnd::LineTooLong;
      return false;
    }
    if (feed == std::string_view::npos) return true;
    if (!EndLine(max_lines, line, lines, end)) return false;
    piece.remove_prefix(feed + 1);
  }
}

}  // namespace

int ReadStandardInputLines(size_t max_lines, size_t max_line, std::vector<std::string>& lines, InputEnd& end) {
  end = InputEnd::Whole;
  std::string line;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = read(0, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno == EBADF)) break;  // a closed standard input holds nothing more
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return dos::internal::FailErrno(errno, "read", "standard input");
    if (!TakePiece(std::string_view(buffer, static_cast<size_t>(n)), max_lines, max_line, line, lines, end)) return 0;
  }
  if (!line.empty()) EndLine(max_lines, line, lines, end);
  return 0;
}
