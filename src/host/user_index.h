// The board's user-name index, QMUSERS.PTR: 31-byte records of one
// length-prefixed name each, read from the first record on every call.
#pragma once
#include <string_view>

// True when some record of the index holds name (already upper case),
// ignoring the case of ASCII letters in the stored names.
bool UserExists(std::string_view name);
