// The terminfo database through ncurses' tinfo library: the capability
// strings the renderer needs and the key strings the key decoder needs.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/renderer.h"

using TerminfoKeys = std::vector<std::pair<std::string, std::string>>;

// Load the entry for terminal type term (setupterm on fd, which may be -1).
// Fills the renderer's caps (utf8 is left as it was) and the key strings
// (capability name, value) of kf1..kf63, khome, kend, kcuu1, kcud1, kcub1,
// kcuf1, kpp, knp, kich1, kdch1 that the entry defines. False when the
// terminal type is unknown.
bool LoadTerminfo(const std::string& term, int fd, TermCaps& caps, TerminfoKeys& keys);
// The same in two halves: the caps at once, the key strings of the entry
// thus made current when they are needed (at the first key, not at start).
bool LoadTerminfoCaps(const std::string& term, int fd, TermCaps& caps);
TerminfoKeys CurrentTerminfoKeys();
