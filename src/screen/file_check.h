// The check, shared by the screen's flag commands, that a file to send exists.
#pragma once
#include <string_view>

// Try to open the file (as the entry will name it) for reading and writing.
// When it does not open, warn in light red with a bell and ask whether to
// go on; true means abandon.
bool AbandonMissingFile(std::string_view file_name);
