// The screen's one failure convention: an I/O failure that no command tests
// ends the program with "Runtime error NNN at SSSS:OOOO." on standard output,
// where the cursor stood once the terminal is restored, a plain sentence on
// standard error, and the error number as exit status.
#pragma once
#include <string_view>

#include "core/board.h"

// The report for a failure of the file layer.
[[noreturn]] void FatalReport(int code, Site site, const dos::Failure& failure);
// The report for a step the core refused, with its words as the sentence.
[[noreturn]] void FatalRefusal(int code, Site site, std::string_view words);
