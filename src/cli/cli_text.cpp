// Conversions between the locale's text and the files' code page 437.
#include "cli/cli_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/locale.h"

namespace {

bool utf8_locale = false;

// The length of the UTF-8 sequence that begins with lead, 0 when it cannot begin one.
size_t SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decode the code point at text[pos], advancing pos; none for a bad sequence
// (a short one, a stray continuation, an overlong form or a surrogate).
std::optional<char32_t> DecodeOne(std::string_view text, size_t& pos) {
  const auto lead = static_cast<uint8_t>(text[pos]);
  const size_t len = SequenceLength(lead);
  if (len == 0 || pos + len > text.size()) return std::nullopt;
  char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    const auto next = static_cast<uint8_t>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return std::nullopt;
  pos += len;
  return cp;
}

bool IsControl(uint8_t c) { return c < 0x20 || c == 0x7F; }

}  // namespace

void DecideLocale() { utf8_locale = LocaleIsUtf8(); }

std::optional<std::string> ArgumentText(std::string_view arg) {
  if (!utf8_locale) return std::string(arg);
  std::string out;
  for (size_t pos = 0; pos < arg.size();) {
    std::optional<char32_t> cp = DecodeOne(arg, pos);
    if (!cp) return std::nullopt;
    // Control characters pass as their bytes, for the callers' own control test.
    std::optional<uint8_t> byte = *cp < 0x80 && IsControl(static_cast<uint8_t>(*cp))
                                      ? std::optional<uint8_t>(static_cast<uint8_t>(*cp))
                                      : UnicodeToCp437(*cp);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

bool HasControl(std::string_view text) {
  for (char c : text)
    if (IsControl(static_cast<uint8_t>(c))) return true;
  return false;
}

std::string ShownText(std::string_view text) {
  if (utf8_locale) return Cp437ToUtf8(text);
  std::string shown;
  for (char c : text) {
    if (!IsControl(static_cast<uint8_t>(c))) {
      shown += c;
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
    shown += hex;
  }
  return shown;
}

std::string CsvField(std::string_view text) {
  const std::string local = utf8_locale ? Cp437ToUtf8(text) : std::string(text);
  if (local.find_first_of(",\"\r\n") == std::string::npos) return local;
  std::string quoted = "\"";
  for (char c : local) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (IsControl(byte)) {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
      json += escape;
    } else {
      AppendUtf8(json, Cp437ToUnicode(byte));
    }
  }
  return json + "\"";
}
