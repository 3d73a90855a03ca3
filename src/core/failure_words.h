// A failure of the file layer in words, for both faces: the report line with
// its error number and location, and the operator's sentence that says what
// failed on which file and why.
#pragma once
#include <string>

#include "core/board.h"

// " (cut to 79 of its N characters, as DOS cut every name)" for a name
// longer than a name may be, else nothing: said after a name shown cut.
std::string CutNote(std::string_view name);
// "Runtime error NNN at SSSS:OOOO." and CR LF.
std::string FatalReportLine(int code, Site site);
// The sentence's words alone, without "qmparcel: " before them and the full
// stop after: "could not open X: access denied (error 5): it is a symbolic link".
std::string FailureWords(int code, const dos::Failure& failure);
// "qmparcel: " + the words + ".\n".
std::string FailureSentence(int code, const dos::Failure& failure);
