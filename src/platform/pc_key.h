// A key as the PC keyboard delivered it: a code page 437 character, or for a
// key without a character (function, cursor and Alt keys) character 0 and the
// BIOS scan code.
#pragma once
#include <cstdint>

struct PcKey {
  uint8_t ch = 0;    // the character; 0 for a key without one
  uint8_t scan = 0;  // the BIOS scan code when ch is 0
  bool operator==(const PcKey&) const = default;
};

// A character key.
constexpr PcKey CharKey(uint8_t ch) { return PcKey{ch, 0}; }
// A key without a character.
constexpr PcKey ScanKey(uint8_t scan) { return PcKey{0, scan}; }
