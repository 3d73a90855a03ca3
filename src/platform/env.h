// The process environment, read the DOS way: entries compared byte for byte.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// The value of the first environment entry that begins with name followed
// directly by "=", verbatim; empty optional when there is none.
std::optional<std::string> FindEnvEntry(std::string_view name);
