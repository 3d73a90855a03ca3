// Standard input read whole, for the command line's names given one a line
// (a pipe, a file or a terminal until its end).
#pragma once
#include <string>

// Read standard input to its end into bytes: 0, or the DOS error number with
// the failure recorded for the operator's sentence.
int ReadStandardInput(std::string& bytes);
