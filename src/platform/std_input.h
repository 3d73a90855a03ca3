// Standard input read line by line, for the command line's names given one
// a line (a pipe, a file or a terminal until its end), with bounds, so that
// an endless input (/dev/zero) is refused rather than read into memory.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

enum class InputEnd { Whole, TooManyLines, LineTooLong };

// Read standard input to its end into lines (each without its LF, and
// without a CR before it): at most max_lines lines of at most max_line
// bytes each. 0, or the DOS error number with the failure recorded; end
// says whether a bound stopped the reading (line then counts the lines read
// whole before it).
int ReadStandardInputLines(size_t max_lines, size_t max_line, std::vector<std::string>& lines, InputEnd& end);
