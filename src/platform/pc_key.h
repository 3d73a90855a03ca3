// A key as the PC keyboard delivered it: a character of the board's code page, or for a
// key without a character (function, cursor and Alt keys) character 0 and the
// BIOS scan code. Its kind tells a typed key from a pasted character and from
// the two keys the terminal layer itself acts on.
#pragma once
#include <cstdint>

enum class KeyKind : uint8_t {
  kTyped,    // an ordinary key
  kPasted,   // a printable character that came in a bracketed paste
  kBreak,    // Ctrl-\, which stands for Ctrl-Break
  kRepaint,  // Ctrl-L: draw the whole terminal again
};

struct PcKey {
  uint8_t ch = 0;    // the character; 0 for a key without one
  uint8_t scan = 0;  // the BIOS scan code when ch is 0
  KeyKind kind = KeyKind::kTyped;
  bool operator==(const PcKey&) const = default;
};

// A character key.
constexpr PcKey CharKey(uint8_t ch) { return PcKey{ch, 0}; }
// A key without a character.
constexpr PcKey ScanKey(uint8_t scan) { return PcKey{0, scan}; }
// A character that was pasted, not typed.
constexpr PcKey PastedKey(uint8_t ch) { return PcKey{ch, 0, KeyKind::kPasted}; }
// Ctrl-Break at the keyboard (the byte Ctrl-\ sends).
constexpr PcKey BreakKey() { return PcKey{28, 0, KeyKind::kBreak}; }
// The repaint key (the byte Ctrl-L sends).
constexpr PcKey RepaintKey() { return PcKey{12, 0, KeyKind::kRepaint}; }
