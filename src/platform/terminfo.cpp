// Reads a terminal type's entry from the terminfo database (ncurses' tinfo):
// the output capabilities the renderer uses and the strings the keys send.
// Can be called again with another terminal type; the old entry is freed.
#include "platform/terminfo.h"

#include <string>

#include "platform/renderer_caps.h"

// term.h defines many short macros; it comes last so they touch nothing above.
#include <term.h>

namespace {

// A string capability of the current entry, empty when it has none, with its
// padding taken out: a delay is for a serial line, never bytes to print.
std::string StringCap(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(value);
}

// The renderer's capabilities from the current entry.
void ReadCaps(TermCaps& caps) {
  caps.cup = StringCap("cup");
  caps.clear = StringCap("clear");
  caps.sgr0 = StringCap("sgr0");
  caps.setaf = StringCap("setaf");
  caps.setab = StringCap("setab");
  caps.bold = StringCap("bold");
  caps.civis = StringCap("civis");
  caps.cnorm = StringCap("cnorm");
  caps.bel = StringCap("bel");
  caps.smacs = StringCap("smacs");
  caps.rmacs = StringCap("rmacs");
  caps.acsc = StringCap("acsc");
  caps.cr = StringCap("cr");
  caps.cuf1 = StringCap("cuf1");
  caps.home = StringCap("home");
  caps.smkx = StringCap("smkx");
  caps.rmkx = StringCap("rmkx");
  caps.enacs = StringCap("enacs");
  caps.el = StringCap("el");
  caps.ed = StringCap("ed");
  caps.ech = StringCap("ech");
  caps.rep = StringCap("rep");
  caps.cub1 = StringCap("cub1");
  caps.cud1 = StringCap("cud1");
  caps.cuu1 = StringCap("cuu1");
  caps.cuf = StringCap("cuf");
  caps.cub = StringCap("cub");
  caps.cud = StringCap("cud");
  caps.cuu = StringCap("cuu");
  caps.hpa = StringCap("hpa");
  caps.vpa = StringCap("vpa");
  int colors = tigetnum("colors");
  caps.colors = colors > 0 ? colors : 0;  // absent: the terminal has no colours
  caps.bce = tigetflag("bce") > 0;
}

// The key strings of the current entry that the key decoder uses.
void ReadKeys(TerminfoKeys& keys) {
  static constexpr const char* kNamed[] = {"khome", "kend", "kcuu1", "kcud1", "kcub1",
                                           "kcuf1", "kpp",  "knp",   "kich1", "kdch1"};
  keys.clear();
  for (int n = 1; n <= 63; ++n) {
    std::string name = "kf" + std::to_string(n);
    if (std::string value = StringCap(name.c_str()); !value.empty()) keys.emplace_back(name, value);
  }
  for (const char* name : kNamed)
    if (std::string value = StringCap(name); !value.empty()) keys.emplace_back(name, value);
}

}  // namespace

// Make term's entry current, freeing the one before, and read it.
bool LoadTerminfo(const std::string& term, int fd, TermCaps& caps, TerminfoKeys& keys) {
  TERMINAL* previous = cur_term;
  int err = 0;
  if (setupterm(term.c_str(), fd, &err) != 0) return false;  // 0 is success
  if (previous != nullptr && previous != cur_term) del_curterm(previous);
  ReadCaps(caps);
  ReadKeys(keys);
  return true;
}
