// The code page tables against their source, the C library's iconv and its
// case mapping, byte for byte; the glyphs every DOS screen shared; the
// setting that chooses the board's code page.
#include <gtest/gtest.h>
#include <iconv.h>
#include <wctype.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/code_page.h"
#include "platform/text.h"

namespace {

// What iconv makes of one byte of the code page; none for an undefined byte.
std::optional<char32_t> FromIconv(int number, uint8_t byte) {
  iconv_t cd = iconv_open("UTF-32LE", ("CP" + std::to_string(number)).c_str());
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << number;
  char in[1] = {static_cast<char>(byte)};
  uint32_t out[2] = {};
  char *ip = in, *op = reinterpret_cast<char*>(out);
  size_t il = 1, ol = sizeof out;
  const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && ol == sizeof out - 4;
  iconv_close(cd);
  return ok ? std::optional<char32_t>(out[0]) : std::nullopt;
}

std::string Utf8(char32_t cp) {
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

// Every byte of every table is iconv's character, or where iconv has none,
// code page 437's glyph that nothing types; bytes 1 to 31 and 127 are the
// PC's glyphs in every page and type those bytes unless the page has the
// same character as a letter of its own.
TEST(CodePage, EveryByteOfEveryTableIsIconvs) {
  const CodePage& cp437 = CodePage437();
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const CodePage& page = kCodePages[i];
    SCOPED_TRACE(page.number);
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<uint8_t>(b);
      const std::optional<char32_t> source = b >= 0x20 && b != 0x7F ? FromIconv(page.number, byte) : std::nullopt;
      const char32_t glyph = source ? *source : cp437.glyphs[b];
      EXPECT_EQ(page.glyphs[b], glyph) << b;
      EXPECT_EQ(std::string(page.utf8[b].bytes, page.utf8[b].size), Utf8(glyph)) << b;
      EXPECT_EQ(IsOwnByte(page, byte), b != 0 && (source || b < 0x20 || b == 0x7F)) << b;
      const std::optional<uint8_t> typed = EncodeChar(page, glyph);
      if (source)
        EXPECT_EQ(typed, byte) << b;
      else if (b == 0)
        EXPECT_EQ(typed, ' ');
      else if (b < 0x20 || b == 0x7F)
        EXPECT_TRUE(typed == byte || (typed && *typed >= 0x80)) << b;
      else
        EXPECT_TRUE(!typed || *typed != byte) << b;
    }
  }
}

// Each letter's capital is the byte of towupper's character where the page
// has it (C.UTF-8's case mapping, which the generator used), else itself.
TEST(CodePage, CapitalsAreTheCaseMappingsWithinThePage) {
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (size_t i = 0; i < kCodePageCount; ++i) {
    const CodePage& page = kCodePages[i];
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<uint8_t>(b);
      const auto upper = static_cast<char32_t>(towupper(static_cast<wint_t>(page.glyphs[b])));
      const std::optional<uint8_t> in_page = EncodeChar(page, upper);
      const bool letter = b >= 0x20 && b != 0x7F && IsOwnByte(page, byte) && upper != page.glyphs[b] && in_page;
      EXPECT_EQ(page.upper[b], letter ? *in_page : byte) << page.number << " " << b;
    }
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

// Spot checks a reader can follow: the PC's glyphs, letters of the pages
// the boards used most, a byte CP869 leaves undefined, code page 437's
// aliases, and characters no page types.
TEST(CodePage, TellingBytesAndCharacters) {
  const struct {
    int page;
    uint8_t byte;
    char32_t glyph;
  } glyphs[] = {
      {437, 0x00, U' '},      {437, 0x01, U'\u263A'}, {866, 0x01, U'\u263A'},  {852, 0x1B, U'\u2190'},
      {437, 0x7F, U'\u2302'}, {850, 0x7F, U'\u2302'}, {437, 0x80, U'\u00C7'},  {437, 0xC4, U'\u2500'},
      {437, 0xE1, U'\u00DF'}, {866, 0x88, U'\u0418'}, {866, 0xA8, U'\u0438'},  {850, 0xC7, U'\u00C3'},
      {852, 0xA5, U'\u0105'}, {869, 0x80, U'\u00C7'}, {1125, 0xF2, U'\u0490'},
  };
  for (auto [number, byte, glyph] : glyphs)
    EXPECT_EQ(GlyphOf(*CodePageNumbered(number), byte), glyph) << number << " " << int(byte);
  EXPECT_FALSE(IsOwnByte(*CodePageNumbered(869), 0x80));
  EXPECT_EQ(EncodeChar(*CodePageNumbered(869), U'\u00C7'), std::nullopt);
  EXPECT_EQ(EncodeChar(CodePage437(), U'\u03B2'), 0xE1);           // Greek beta types the PC's beta
  EXPECT_EQ(EncodeChar(*CodePageNumbered(850), U'\u00A7'), 0xF5);  // the page's own section sign, not byte 0x15
  EXPECT_EQ(EncodeChar(CodePage437(), U'\u00A7'), 0x15);
  for (char32_t cp : {U'\u20AC', U'\x1b', U'\x7f', U'\U0001F600'})
    EXPECT_EQ(EncodeChar(CodePage437(), cp), std::nullopt);
  EXPECT_EQ(EncodeChar(*CodePageNumbered(866), U'\u00E9'), std::nullopt);
  EXPECT_EQ(UpperInPage(*CodePageNumbered(866), "\xA8\xA2\xA0\xAD ivan"), "\x88\x82\x80\x8D IVAN");
  EXPECT_EQ(Utf8Spelling(*CodePageNumbered(850), "C:\\R\x90SUM\x90.TXT"), "C:\\R\u00C9SUM\u00C9.TXT");
}

class Setting : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("QMPARCEL_CODEPAGE"); }
};

TEST_F(Setting, NamesOneOfTheCodePagesOrNone) {
  unsetenv("QMPARCEL_CODEPAGE");
  EXPECT_EQ(CodePageSetting(), &CodePage437());
  const struct {
    const char* value;
    int number;  // 0: refused
  } cases[] = {{"", 437},    {"866", 866}, {"1125", 1125}, {"437", 437}, {"1252", 0},
               {"cp866", 0}, {"866 ", 0},  {"0866", 866},  {"-850", 0},  {"99999999999", 0}};
  for (auto [value, number] : cases) {
    setenv("QMPARCEL_CODEPAGE", value, 1);
    const CodePage* page = CodePageSetting();
    EXPECT_EQ(page ? page->number : 0, number) << value;
  }
  setenv("QMPARCEL_CODEPAGE", "8\x1b[2J", 1);
  EXPECT_EQ(CodePageRefusal(),
            "qmparcel: QMPARCEL_CODEPAGE=8\\x1B[2J is not a code page qmparcel knows: set it to the board's DOS code "
            "page, 437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 865, 866, 869 and 1125 (437 when unset).\n");
}

}  // namespace
