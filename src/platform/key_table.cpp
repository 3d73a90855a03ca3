// The table of escape sequences the key decoder knows: what the terminfo entry
// says the keys send, plus the forms common terminals send whatever TERM says
// (normal and application cursor mode, VT220 tilde keys, xterm and rxvt
// modifiers, the keypad in application mode).
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/key_decoder.h"

namespace {

enum class Mod { kNone, kShift, kCtrl, kAlt };
// Terminal families that number their function keys beyond kf10 their own way.
enum class Family { kXterm, kLinux, kRxvt };

// The PC scan codes of a cursor-block key, plain and with Ctrl or Alt. Shift
// with a cursor key gave the plain code on the PC.
struct CursorKey {
  uint8_t plain, ctrl, alt;
};

constexpr CursorKey kHome{71, 119, 151}, kUp{72, 141, 152}, kPgUp{73, 132, 153};
constexpr CursorKey kLeft{75, 115, 155}, kRight{77, 116, 157}, kEnd{79, 117, 159};
constexpr CursorKey kDown{80, 145, 160}, kPgDn{81, 118, 161};
constexpr CursorKey kIns{82, 146, 162}, kDel{83, 147, 163};

using Table = std::map<std::string, PcKey>;

// The scan code of function key n (1 to 12) with a modifier.
PcKey FunctionKey(int n, Mod mod) {
  static constexpr int kLow[] = {59, 84, 94, 104};      // F1..F10 bases
  static constexpr int kHigh[] = {133, 135, 137, 139};  // F11 bases
  int m = static_cast<int>(mod);                        // none, shift, ctrl, alt, as the arrays
  int code = n <= 10 ? kLow[m] + n - 1 : kHigh[m] + n - 11;
  return ScanKey(static_cast<uint8_t>(code));
}

// The scan code of a cursor-block key with a modifier.
PcKey CursorScan(const CursorKey& k, Mod mod) {
  if (mod == Mod::kCtrl) return ScanKey(k.ctrl);
  if (mod == Mod::kAlt) return ScanKey(k.alt);
  return ScanKey(k.plain);
}

// xterm's modifier parameters that have a PC counterpart.
constexpr struct {
  char digit;
  Mod mod;
} kXtermMods[] = {{'2', Mod::kShift}, {'3', Mod::kAlt}, {'5', Mod::kCtrl}};

// Add a sequence unless one with the same bytes is already there.
void Add(Table& t, std::string bytes, PcKey key) { t.emplace(std::move(bytes), key); }

// Cursor keys sent as ESC [ x, ESC O x and ESC [ 1 ; m x.
void AddLetterCursorKeys(Table& t) {
  constexpr struct {
    char last;
    CursorKey key;
  } kLetters[] = {{'A', kUp}, {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome}, {'F', kEnd}};
  for (const auto& l : kLetters) {
    Add(t, std::string("\x1b[") + l.last, CursorScan(l.key, Mod::kNone));
    Add(t, std::string("\x1bO") + l.last, CursorScan(l.key, Mod::kNone));
    for (const auto& m : kXtermMods) Add(t, std::string("\x1b[1;") + m.digit + l.last, CursorScan(l.key, m.mod));
  }
  // rxvt: Shift with an arrow is ESC [ and a small letter, Ctrl ESC O and one.
  constexpr struct {
    char last;
    CursorKey key;
  } kRxvtArrows[] = {{'a', kUp}, {'b', kDown}, {'c', kRight}, {'d', kLeft}};
  for (const auto& a : kRxvtArrows) {
    Add(t, std::string("\x1b[") + a.last, CursorScan(a.key, Mod::kShift));
    Add(t, std::string("\x1bO") + a.last, CursorScan(a.key, Mod::kCtrl));
  }
}

// The keypad in application mode: ESC O p to ESC O y are the digits, ESC O M
// is Enter, and the operators are what they show.
void AddKeypadKeys(Table& t) {
  for (char c = 'p'; c <= 'y'; ++c) Add(t, std::string("\x1bO") + c, CharKey(static_cast<uint8_t>('0' + c - 'p')));
  Add(t, "\x1bOM", CharKey(13));
  constexpr std::pair<char, char> kOperators[] = {{'j', '*'}, {'k', '+'}, {'l', ','},
                                                  {'m', '-'}, {'n', '.'}, {'o', '/'}};
  for (auto [last, ch] : kOperators) Add(t, std::string("\x1bO") + last, CharKey(static_cast<uint8_t>(ch)));
}

// A VT220 tilde key ESC [ n ~, its xterm modified forms ESC [ n ; m ~ and
// rxvt's, which end in "$" for Shift and "^" for Ctrl.
void AddTildeKey(Table& t, int n, PcKey plain, PcKey shift, PcKey ctrl, PcKey alt) {
  std::string head = "\x1b[" + std::to_string(n);
  Add(t, head + "~", plain);
  Add(t, head + ";2~", shift);
  Add(t, head + ";5~", ctrl);
  Add(t, head + ";3~", alt);
  Add(t, head + "$", shift);
  Add(t, head + "^", ctrl);
}

// Ins, Del, Home, End, PgUp and PgDn as tilde keys (both Home and End codes).
void AddTildeCursorKeys(Table& t) {
  constexpr struct {
    int n;
    CursorKey key;
  } kTilde[] = {{1, kHome}, {2, kIns}, {3, kDel}, {4, kEnd}, {5, kPgUp}, {6, kPgDn}, {7, kHome}, {8, kEnd}};
  for (const auto& k : kTilde)
    AddTildeKey(t, k.n, CursorScan(k.key, Mod::kNone), CursorScan(k.key, Mod::kShift), CursorScan(k.key, Mod::kCtrl),
                CursorScan(k.key, Mod::kAlt));
}

// F1..F12 in the SS3, tilde, xterm-modified and Linux console forms.
void AddFunctionKeys(Table& t) {
  static constexpr int kTildeCode[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int n = 1; n <= 12; ++n)
    AddTildeKey(t, kTildeCode[n - 1], FunctionKey(n, Mod::kNone), FunctionKey(n, Mod::kShift),
                FunctionKey(n, Mod::kCtrl), FunctionKey(n, Mod::kAlt));
  for (int n = 1; n <= 4; ++n) {
    char last = static_cast<char>('P' + n - 1);
    Add(t, std::string("\x1bO") + last, FunctionKey(n, Mod::kNone));
    for (const auto& m : kXtermMods) Add(t, std::string("\x1b[1;") + m.digit + last, FunctionKey(n, m.mod));
  }
  for (int n = 1; n <= 5; ++n)
    Add(t, std::string("\x1b[[") + static_cast<char>('A' + n - 1), FunctionKey(n, Mod::kNone));
  // Shift-F3 to Shift-F10 as the Linux console and rxvt both send them.
  static constexpr int kShiftedCode[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int n = 3; n <= 10; ++n)
    Add(t, "\x1b[" + std::to_string(kShiftedCode[n - 3]) + "~", FunctionKey(n, Mod::kShift));
}

// The key meant by rxvt's kfN: its Shift-F1 and Shift-F2 send what the
// entry calls kf11 and kf12, so those are taken as the shifted keys;
// kf21..kf22 are Shift-F11..F12 and kf23..kf34 the Ctrl block.
std::optional<PcKey> RxvtFunctionKey(int n) {
  if (n >= 1 && n <= 10) return FunctionKey(n, Mod::kNone);
  if (n >= 11 && n <= 22) return FunctionKey(n - 10, Mod::kShift);
  if (n >= 23 && n <= 34) return FunctionKey(n - 22, Mod::kCtrl);
  return std::nullopt;
}

// The key meant by terminfo function key kfN on this terminal family, if any.
// Above kf12 the entries follow xterm (Shift, Ctrl, then Alt blocks of twelve),
// except on the Linux console, whose kf13..kf20 are Shift-F3..Shift-F10
// (its Shift-F1 and Shift-F2 send F11 and F12), and on rxvt.
std::optional<PcKey> TerminfoFunctionKey(int n, Family family) {
  if (family == Family::kRxvt) return RxvtFunctionKey(n);
  if (n >= 1 && n <= 12) return FunctionKey(n, Mod::kNone);
  if (family == Family::kLinux) {
    if (n >= 13 && n <= 20) return FunctionKey(n - 10, Mod::kShift);
    return std::nullopt;
  }
  if (n >= 13 && n <= 24) return FunctionKey(n - 12, Mod::kShift);
  if (n >= 25 && n <= 36) return FunctionKey(n - 24, Mod::kCtrl);
  if (n >= 49 && n <= 60) return FunctionKey(n - 48, Mod::kAlt);
  return std::nullopt;
}

// The key meant by a terminfo key capability name, if it is one we use.
std::optional<PcKey> TerminfoKey(const std::string& cap, Family family) {
  static const std::map<std::string, uint8_t> kNamed = {
      {"khome", kHome.plain}, {"kend", kEnd.plain},    {"kcuu1", kUp.plain}, {"kcud1", kDown.plain},
      {"kcub1", kLeft.plain}, {"kcuf1", kRight.plain}, {"kpp", kPgUp.plain}, {"knp", kPgDn.plain},
      {"kich1", kIns.plain},  {"kdch1", kDel.plain}};
  if (auto it = kNamed.find(cap); it != kNamed.end()) return ScanKey(it->second);
  if (cap.size() < 3 || cap.compare(0, 2, "kf") != 0 || cap.size() > 4) return std::nullopt;
  int n = 0;
  for (size_t i = 2; i < cap.size(); ++i) {
    if (cap[i] < '0' || cap[i] > '9') return std::nullopt;
    n = n * 10 + (cap[i] - '0');
  }
  return TerminfoFunctionKey(n, family);
}

// The family of a terminal type, by the prefix of its name.
Family FamilyOf(const std::string& term) {
  if (term.starts_with("linux")) return Family::kLinux;
  if (term.starts_with("rxvt")) return Family::kRxvt;
  return Family::kXterm;
}

}  // namespace

// Terminfo's keys first, then every common form not already claimed.
std::vector<KeySequence> BuildKeyTable(const std::vector<std::pair<std::string, std::string>>& terminfo_keys,
                                       const std::string& term) {
  const Family family = FamilyOf(term);
  Table t;
  // Terminfo first, so that it wins where a common form means something else.
  // Only escape sequences are taken: a key sent as a plain control character
  // would shadow a typed key.
  for (const auto& [cap, bytes] : terminfo_keys) {
    if (bytes.size() < 2 || bytes[0] != '\x1b') continue;
    if (auto key = TerminfoKey(cap, family)) Add(t, bytes, *key);
  }
  AddLetterCursorKeys(t);
  AddTildeCursorKeys(t);
  AddFunctionKeys(t);
  AddKeypadKeys(t);
  Add(t, "\x1b[Z", ScanKey(15));  // Shift-Tab, as the PC gave it
  std::vector<KeySequence> table;
  table.reserve(t.size());
  for (auto& [bytes, key] : t) table.push_back(KeySequence{bytes, key});
  return table;
}
