// A file to send named by a DOS short name such as NEWSLE~1.TXT: the name a
// DOS emulator makes up for a long Linux name, which only the emulator
// knows. Where such a name cannot be found, the advice is to give the file
// an 8.3 name on the Linux side, with the mv line that does it.
#pragma once
#include <string>
#include <string_view>

// The advice for a file to send that cannot be found, in words (without
// "qmparcel: "); empty when its last part holds no ~.
std::string ShortNameAdvice(std::string_view file);
