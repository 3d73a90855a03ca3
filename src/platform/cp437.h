// Code page 437: the Unicode glyph of every byte (0 to 255, the control range
// drawn as the PC showed it), and the way back for typed characters.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Unicode code point shown for a code page 437 byte.
char32_t Cp437ToUnicode(uint8_t byte);
// The code page 437 byte of a typed Unicode character, if it has one (the
// glyphs of bytes 1 to 31 and 127 give those bytes).
std::optional<uint8_t> UnicodeToCp437(char32_t cp);
// The UTF-8 bytes of a byte's glyph: one to three of them.
struct Utf8Glyph {
  char bytes[3];
  uint8_t size;
};
const Utf8Glyph& Cp437Utf8(uint8_t byte);
// Code page 437 text as UTF-8, every byte as its glyph.
std::string Cp437ToUtf8(std::string_view text);
