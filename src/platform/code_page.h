// The DOS code pages a board's files may be written in: the glyph each byte
// shows, the byte each typed character stands for, and the capitals of the
// letters. Code page 437 is also the program's own, for its frames and texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The UTF-8 bytes of a byte's glyph: one to three of them.
struct Utf8Glyph {
  char bytes[3];
  uint8_t size;
};

// A character that types a byte, for the way back.
struct TypedChar {
  char32_t cp;
  uint8_t byte;
};

// One code page, made at build time from the C library's iconv. Bytes 1 to
// 31 and 127 show the glyphs of code page 437, as on every DOS screen; a
// byte the code page leaves undefined shows code page 437's glyph too, and
// is not the code page's own: nothing types it.
struct CodePage {
  int number;
  char32_t glyphs[256];
  Utf8Glyph utf8[256];
  uint8_t upper[256];      // the byte of each letter's capital in this page; the byte itself for the rest
  uint8_t own[32];         // one bit a byte: the code page defines it
  const TypedChar* typed;  // every character that types a byte, sorted by cp
  size_t typed_count;
};

// The tables, in the order of their numbers (the generated source holds them).
extern const CodePage kCodePages[];
extern const size_t kCodePageCount;

// The program's own code page.
const CodePage& CodePage437();
// The code page of that number; null for one the program does not know.
const CodePage* CodePageNumbered(int number);
// QMPARCEL_CODEPAGE's code page: 437 when it is unset or empty; null for
// any other value that names none of them.
const CodePage* CodePageSetting();
// The raw value of QMPARCEL_CODEPAGE (empty when unset).
std::string_view CodePageVariable();
// The one line, with its end, that refuses an unknown value.
std::string CodePageRefusal();

inline bool IsOwnByte(const CodePage& page, uint8_t byte) { return (page.own[byte >> 3] >> (byte & 7)) & 1; }
inline char32_t GlyphOf(const CodePage& page, uint8_t byte) { return page.glyphs[byte]; }
// The byte a typed character stands for: ASCII as itself, the rest through
// the table (the glyphs of bytes 1 to 31 and 127 type those bytes); none
// for a character the code page lacks.
std::optional<uint8_t> EncodeChar(const CodePage& page, char32_t cp);
// Text of the code page as UTF-8, every byte as its glyph.
std::string ToUtf8(const CodePage& page, std::string_view text);
// The UTF-8 spelling of a name, every byte above 0x7F as its glyph and the
// rest as it is; the name itself when it has no such byte.
std::string Utf8Spelling(const CodePage& page, std::string_view name);
// Each letter as its capital in the code page.
std::string UpperInPage(const CodePage& page, std::string_view text);
