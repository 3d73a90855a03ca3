// Conversions between the locale's text and the files' code page 437. The
// glyph of each byte is made once, into a table, so text is converted by
// runs of ASCII and a table look-up for the rest.
#include "cli/cli_text.h"

#include <array>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/locale.h"
#include "platform/text.h"

namespace {

bool utf8_locale = false;

// Whether a byte is shown as \xNN in the locale.
bool Escaped(uint8_t byte) { return IsControlByte(byte) || (!utf8_locale && byte >= 0x80 && byte <= 0x9F); }

// The UTF-8 bytes of each code page 437 byte's glyph.
struct GlyphTable {
  std::array<std::array<char, 3>, 256> bytes{};
  std::array<uint8_t, 256> size{};
  GlyphTable() {
    for (int b = 0; b < 256; ++b) {
      std::string utf8;
      AppendUtf8(utf8, Cp437ToUnicode(static_cast<uint8_t>(b)));
      size[b] = static_cast<uint8_t>(utf8.size());
      for (size_t i = 0; i < utf8.size(); ++i) bytes[b][i] = utf8[i];
    }
  }
};
const GlyphTable& Glyphs() {
  static const GlyphTable table;
  return table;
}

// Append the run of bytes that pass as they are, then the one that does not.
template <typename Passes, typename Other>
void AppendByRuns(std::string& out, std::string_view text, Passes passes, Other other) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (passes(byte)) continue;
    out.append(text.data() + start, i - start);
    other(byte);
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

}  // namespace

void DecideLocale() { utf8_locale = LocaleIsUtf8(); }

std::optional<std::string> ArgumentText(std::string_view arg) {
  if (!utf8_locale) return std::string(arg);
  std::string out;
  for (size_t pos = 0; pos < arg.size();) {
    std::optional<char32_t> cp = DecodeUtf8(arg, pos);
    if (!cp) return std::nullopt;
    std::optional<uint8_t> byte = *cp < 0x80 ? std::optional<uint8_t>(static_cast<uint8_t>(*cp)) : UnicodeToCp437(*cp);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

void AppendShown(std::string& out, std::string_view text) {
  const GlyphTable& glyphs = Glyphs();
  AppendByRuns(
      out, text, [](uint8_t b) { return b >= 0x20 && b < 0x7F; },
      [&](uint8_t b) {
        if (Escaped(b)) AppendHexEscape(out, b);
        else if (utf8_locale) out.append(glyphs.bytes[b].data(), glyphs.size[b]);
        else out += static_cast<char>(b);
      });
}

std::string ShownText(std::string_view text) {
  std::string out;
  AppendShown(out, text);
  return out;
}

// Control bytes are escaped, so only a comma or a quote needs the quotes.
void AppendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"") == std::string_view::npos) return AppendShown(out, text);
  out += '"';
  size_t start = 0;
  for (size_t quote; (quote = text.find('"', start)) != std::string_view::npos; start = quote + 1) {
    AppendShown(out, text.substr(start, quote - start));
    out += "\"\"";
  }
  AppendShown(out, text.substr(start));
  out += '"';
}

std::string CsvField(std::string_view text) {
  std::string out;
  AppendCsvField(out, text);
  return out;
}

void AppendJsonString(std::string& out, std::string_view text) {
  const GlyphTable& glyphs = Glyphs();
  out += '"';
  AppendByRuns(
      out, text, [](uint8_t b) { return b >= 0x20 && b < 0x7F && b != '"' && b != '\\'; },
      [&](uint8_t b) {
        if (b == '"' || b == '\\') {
          out += '\\';
          out += static_cast<char>(b);
        } else if (IsControlByte(b)) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[b >> 4];
          out += kHex[b & 15];
        } else {
          out.append(glyphs.bytes[b].data(), glyphs.size[b]);
        }
      });
  out += '"';
}

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}
