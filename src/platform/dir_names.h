// The names in a directory given by its DOS name, for advice about a file
// that cannot be found (the long Linux name behind a DOS short name).
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The entries of the directory that dir leads to (through the drive mapping
// and the case-insensitive lookup), "." and ".." left out, and its host path;
// 0 or the DOS error number.
int ListDirectory(std::string_view dir, std::string& host_path, std::vector<std::string>& names);
