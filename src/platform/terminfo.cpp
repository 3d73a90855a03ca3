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
std::string StringCap(const char* value) {
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(value);
}

// The renderer's capabilities from the current entry, read through the
// entry's own variables rather than looked up by name one at a time.
void ReadCaps(TermCaps& caps) {
  caps.cup = StringCap(cursor_address);
  caps.clear = StringCap(clear_screen);
  caps.sgr0 = StringCap(exit_attribute_mode);
  caps.setaf = StringCap(set_a_foreground);
  caps.setab = StringCap(set_a_background);
  caps.bold = StringCap(enter_bold_mode);
  caps.cnorm = StringCap(cursor_normal);
  caps.bel = StringCap(bell);
  caps.smacs = StringCap(enter_alt_charset_mode);
  caps.rmacs = StringCap(exit_alt_charset_mode);
  caps.acsc = StringCap(acs_chars);
  caps.cr = StringCap(carriage_return);
  caps.cuf1 = StringCap(cursor_right);
  caps.home = StringCap(cursor_home);
  caps.smkx = StringCap(keypad_xmit);
  caps.rmkx = StringCap(keypad_local);
  caps.enacs = StringCap(ena_acs);
  caps.el = StringCap(clr_eol);
  caps.ed = StringCap(clr_eos);
  caps.ech = StringCap(erase_chars);
  caps.rep = StringCap(repeat_char);
  caps.cub1 = StringCap(cursor_left);
  caps.cud1 = StringCap(cursor_down);
  caps.cuu1 = StringCap(cursor_up);
  caps.cuf = StringCap(parm_right_cursor);
  caps.cub = StringCap(parm_left_cursor);
  caps.cud = StringCap(parm_down_cursor);
  caps.cuu = StringCap(parm_up_cursor);
  caps.hpa = StringCap(column_address);
  caps.vpa = StringCap(row_address);
  caps.colors = max_colors > 0 ? max_colors : 0;  // absent: the terminal has no colours
  caps.bce = back_color_erase > 0;
}

// The number n of a function key's name "kfn" (1 to 63), or 0.
int FunctionKeyNumber(const char* name) {
  if (name[0] != 'k' || name[1] != 'f' || name[2] < '1' || name[2] > '9') return 0;
  int n = name[2] - '0';
  if (name[3] != '\0') {
    if (name[3] < '0' || name[3] > '9' || name[4] != '\0') return 0;
    n = n * 10 + name[3] - '0';
  }
  return n <= 63 ? n : 0;
}

// The key strings of the current entry that the key decoder uses: the
// function keys found in one pass over the capability names, in number
// order, then the named keys.
void ReadKeys(TerminfoKeys& keys) {
  const char* function[64] = {};
  for (int i = 0; strnames[i] != nullptr; ++i)
    if (const int n = FunctionKeyNumber(strnames[i])) function[n] = CUR Strings[i];
  const std::pair<const char*, const char*> named[] = {
      {"khome", key_home},  {"kend", key_end},  {"kcuu1", key_up},  {"kcud1", key_down}, {"kcub1", key_left},
      {"kcuf1", key_right}, {"kpp", key_ppage}, {"knp", key_npage}, {"kich1", key_ic},   {"kdch1", key_dc}};
  keys.clear();
  for (int n = 1; n <= 63; ++n)
    if (std::string value = StringCap(function[n]); !value.empty()) keys.emplace_back("kf" + std::to_string(n), value);
  for (const auto& [name, cap] : named)
    if (std::string value = StringCap(cap); !value.empty()) keys.emplace_back(name, value);
}

}  // namespace

// Make term's entry current, freeing the one before, and read its caps.
bool LoadTerminfoCaps(const std::string& term, int fd, TermCaps& caps) {
  TERMINAL* previous = cur_term;
  int err = 0;
  if (setupterm(term.c_str(), fd, &err) != 0) return false;  // 0 is success
  if (previous != nullptr && previous != cur_term) del_curterm(previous);
  ReadCaps(caps);
  return true;
}

TerminfoKeys CurrentTerminfoKeys() {
  TerminfoKeys keys;
  if (cur_term != nullptr) ReadKeys(keys);
  return keys;
}

bool LoadTerminfo(const std::string& term, int fd, TermCaps& caps, TerminfoKeys& keys) {
  if (!LoadTerminfoCaps(term, fd, caps)) return false;
  keys = CurrentTerminfoKeys();
  return true;
}
