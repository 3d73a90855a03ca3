// The process's current directory, changed for the command line's -C, so
// that everything after it runs as if the program had been started there.
#pragma once
#include <string>
#include <string_view>

// Make dir (a host path, used as given) the current directory: 0, or the DOS
// error number with the failure recorded for the operator's sentence.
int ChangeDirectory(std::string_view dir);
// The current directory's path, for messages; empty when it cannot be told.
std::string CurrentDirectoryPath();
// path from the root (a relative one put after the current directory), for
// messages that the operator can paste: links are kept as named.
std::string WholePath(const std::string& path);
