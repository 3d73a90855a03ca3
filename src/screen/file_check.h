// The check, shared by the screen's flag commands, that a file to send exists.
#pragma once
#include <string_view>

// Try to open the file, as typed, for reading and writing. When it does not
// open, or its name is longer than the list holds (the entry could name only
// its first characters), warn in light red with a bell, showing the whole
// name, and ask whether to go on; true means abandon.
bool AbandonMissingFile(std::string_view file_name);
