// The code page 437 table: glyphs a PC screen showed for some telling bytes,
// and the way back for every byte that can be typed.
#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace {

// Spot checks across the table, the control range included.
TEST(Cp437, GlyphsOfTellingBytes) {
  const std::pair<uint8_t, char32_t> cases[] = {
      {0x00, U' '},     {0x01, U'\u263A'}, {0x07, U'\u2022'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'},
      {0x41, U'A'},     {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'},
      {0xBA, U'\u2551'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'},
      {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (auto [byte, glyph] : cases) EXPECT_EQ(Cp437ToUnicode(byte), glyph) << int(byte);
}

// Every byte but 0 comes back from its own glyph, the control range and the
// house included; the table has no glyph twice, or one of them would not.
TEST(Cp437, TypedBytesRoundTrip) {
  for (int b = 0x01; b <= 0xFF; ++b) EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b))), b) << b;
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20);  // NUL is drawn as a blank, which types a blank
}

// Characters without a place in the code page give nothing; control
// characters themselves are not glyphs.
TEST(Cp437, UntypeableCharactersHaveNoByte) {
  for (char32_t cp : {U'\u20AC', U'\u00E3', U'\x1b', U'\x7f', U'\x0c', U'\U0001F600'})
    EXPECT_EQ(UnicodeToCp437(cp), std::nullopt) << static_cast<uint32_t>(cp);
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);  // Greek beta types the PC's beta
}

}  // namespace
