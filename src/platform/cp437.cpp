// Code page 437 as the PC drew it: one Unicode glyph per byte, the control
// range included, and the reverse lookup for characters typed on a Unicode
// keyboard.
#include "platform/cp437.h"

#include <array>

namespace {

// Glyphs of bytes 0x00 to 0x1F (NUL is drawn as a blank) and 0x80 to 0xFF;
// 0x20 to 0x7E are ASCII and 0x7F is the house.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Characters a keyboard may send for a glyph that Unicode spells two ways.
struct Alias {
  char32_t cp;
  uint8_t byte;
};
constexpr std::array<Alias, 4> kAliases = {{
    {0x03B2, 0xE1},  // Greek beta for the sharp s the PC used as beta
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2205, 0xED},  // empty set for phi
    {0x2208, 0xEE},  // element-of for epsilon
}};

constexpr char32_t GlyphOf(uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return 0x2302;
  return kHigh[byte - 0x80];
}

// Every glyph is below U+10000, so three bytes of UTF-8 hold it.
constexpr Utf8Glyph EncodeGlyph(char32_t cp) {
  if (cp < 0x80) return {{static_cast<char>(cp), 0, 0}, 1};
  if (cp < 0x800) return {{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}, 2};
  return {{static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
           static_cast<char>(0x80 | (cp & 0x3F))},
          3};
}

// The UTF-8 of all 256 glyphs, made by the compiler: converting text is then
// a look-up per byte, with no start-up work.
constexpr std::array<Utf8Glyph, 256> kUtf8 = [] {
  std::array<Utf8Glyph, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = EncodeGlyph(GlyphOf(static_cast<uint8_t>(b)));
  return table;
}();

}  // namespace

// The glyph the PC showed for a byte.
char32_t Cp437ToUnicode(uint8_t byte) { return GlyphOf(byte); }

const Utf8Glyph& Cp437Utf8(uint8_t byte) { return kUtf8[byte]; }

// The byte a typed character stands for: ASCII as itself, the rest by the
// table, the glyphs of the control range and the house included (the PC typed
// those bytes with Alt and the keypad).
std::optional<uint8_t> UnicodeToCp437(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  if (cp == 0x2302) return 0x7F;
  for (size_t i = 1; i < kLow.size(); ++i)
    if (kLow[i] == cp) return static_cast<uint8_t>(i);
  for (size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == cp) return static_cast<uint8_t>(0x80 + i);
  for (const Alias& a : kAliases)
    if (a.cp == cp) return a.byte;
  return std::nullopt;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const Utf8Glyph& glyph = kUtf8[static_cast<uint8_t>(c)];
    out.append(glyph.bytes, glyph.size);
  }
  return out;
}
