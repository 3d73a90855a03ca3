// Conversions between the locale's text and the board's code page. Text is
// copied eight bytes at a time between the bytes that need more (a DOS
// name's backslashes in JSON, a letter of the code page), which alone go
// through the code page's glyph table or an escape.
#include "cli/cli_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/locale.h"
#include "platform/text.h"

namespace {

bool utf8_locale = false;
const CodePage* board_page = &kCodePages[0];  // code page 437 until DecideText

bool Printable(uint8_t byte) { return byte >= 0x20 && byte < 0x7F; }

// Eight bytes at a time: a word of text tells at once whether any of its
// bytes needs more than itself.
constexpr uint64_t Each(uint8_t byte) { return 0x0101010101010101ull * byte; }
constexpr uint64_t kHighBits = Each(0x80);
// Nonzero when some byte of the word is zero (bits may also show in the
// bytes above it, which never makes a word without one look as if it had one).
constexpr uint64_t Zeros(uint64_t word) { return (word - Each(1)) & ~word & kHighBits; }
// Nonzero when some byte is not printable ASCII: 0x80 and up, below 0x20, or 0x7F.
constexpr uint64_t Unprintable(uint64_t word) {
  return (word & kHighBits) | ((word - Each(0x20)) & ~word & kHighBits) | Zeros(word ^ Each(0x7F));
}
constexpr uint64_t Holds(uint64_t word, char byte) { return Zeros(word ^ Each(static_cast<uint8_t>(byte))); }

// Copy text of at least eight bytes to out a word at a time (the last word
// overlapping the one before): true when no word held a byte in need, and
// the copy is then the text's form. On false, out holds a copy to write over.
template <typename Need>
bool CopiedWhole(char* out, std::string_view text, Need need) {
  const size_t n = text.size();
  uint64_t needed = 0, word;
  for (size_t i = 0; i + 8 <= n; i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    std::memcpy(out + i, &word, 8);
    needed |= need(word);
  }
  std::memcpy(&word, text.data() + n - 8, 8);
  std::memcpy(out + n - 8, &word, 8);
  return (needed | need(word)) == 0;
}

uint64_t NeedInText(uint64_t word) { return Unprintable(word); }
uint64_t NeedInCsv(uint64_t word) { return Unprintable(word) | Holds(word, ',') | Holds(word, '"'); }
uint64_t NeedInJson(uint64_t word) { return Unprintable(word) | Holds(word, '"') | Holds(word, '\\'); }

// True when text holds none of the two bytes.
bool HoldsNeither(std::string_view text, char a, char b) {
  return text.find(a) == std::string_view::npos && text.find(b) == std::string_view::npos;
}

char* PutGlyph(char* out, uint8_t byte) {
  const Utf8Glyph& glyph = board_page->utf8[byte];
  std::memcpy(out, glyph.bytes, sizeof glyph.bytes);  // all three: fewer branches, the room is there
  return out + glyph.size;
}

// One byte as it is shown, whatever it is.
char* PutShownByte(char* out, uint8_t byte) {
  if (Printable(byte))
    *out++ = static_cast<char>(byte);
  else if (IsControlByte(byte) || (!utf8_locale && byte <= 0x9F))
    out = PutHexEscape(out, byte);
  else if (utf8_locale)
    out = PutGlyph(out, byte);
  else
    *out++ = static_cast<char>(byte);
  return out;
}

// One byte inside a JSON string, whatever it is.
char* PutJsonByte(char* out, uint8_t byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (byte == '"' || byte == '\\') {
    *out++ = '\\';
    *out++ = static_cast<char>(byte);
  } else if (Printable(byte)) {
    *out++ = static_cast<char>(byte);
  } else if (IsControlByte(byte)) {
    std::memcpy(out, "\\u00", 4);
    out[4] = kHex[byte >> 4];
    out[5] = kHex[byte & 15];
    out += 6;
  } else {
    out = PutGlyph(out, byte);
  }
  return out;
}

// The first count bytes of word (the lowest first) with mask marking those
// in need, each through put and the runs between as they are. A run is
// stored as eight bytes, whose tail what follows writes over; only a run
// of two bytes or more, or one before a byte in need, is stored so, which
// keeps every store within kMostPerByte bytes for each byte still to come.
template <typename Put>
char* PutWord(char* out, uint64_t word, uint64_t mask, size_t count, Put put) {
  // A word mostly in need (a Cyrillic name) goes quicker byte by byte. The
  // marks are one bit a byte: a multiply adds them up in the top byte.
  if ((((mask >> 7) * Each(1)) >> 56) > 3) {
    for (size_t i = 0; i < count; ++i) out = put(out, static_cast<uint8_t>(word >> (8 * i)));
    return out;
  }
  size_t done = 0;
  for (; mask != 0; mask &= mask - 1) {
    const size_t at = static_cast<size_t>(std::countr_zero(mask)) / 8;
    if (at > done) {
      const uint64_t rest = word >> (8 * done);
      std::memcpy(out, &rest, 8);
      out += at - done;
    }
    out = put(out, static_cast<uint8_t>(word >> (8 * at)));
    done = at + 1;
  }
  if (count - done == 1) {
    *out++ = static_cast<char>(word >> (8 * done));
  } else if (done < count) {
    const uint64_t rest = word >> (8 * done);
    std::memcpy(out, &rest, 8);
    out += count - done;
  }
  return out;
}

// Text through put a byte at a time where need marks a byte of a word, the
// rest eight bytes at a time, the last word overlapping the one before. A
// mark may show on a byte above one truly in need (a borrow), never below
// it nor on a word without one; put takes any byte as it should be, so a
// mark too many costs only time.
template <typename Need, typename Put>
char* PutRuns(char* out, std::string_view text, Need need, Put put) {
  const char* p = text.data();
  const char* const end = p + text.size();
  if constexpr (std::endian::native == std::endian::little) {
    if (text.size() >= 8) {
      uint64_t word;
      for (; end - p >= 8; p += 8) {
        std::memcpy(&word, p, 8);
        out = PutWord(out, word, need(word), 8, put);
      }
      if (p == end) return out;
      const auto left = static_cast<size_t>(end - p), over = 8 - left;  // over: bytes already written
      std::memcpy(&word, end - 8, 8);
      return PutWord(out, word >> (8 * over), need(word) >> (8 * over), left, put);
    }
  }
  for (; p < end; ++p) out = put(out, static_cast<uint8_t>(*p));
  return out;
}

// A writer's result as a string.
std::string Made(std::string_view text, char* (*put)(char*, std::string_view)) {
  std::string out(text.size() * kMostPerByte + 2, '\0');
  out.resize(static_cast<size_t>(put(out.data(), text) - out.data()));
  return out;
}

}  // namespace

void DecideText(const CodePage& page) {
  utf8_locale = LocaleIsUtf8();
  board_page = &page;
}

const CodePage& BoardPage() { return *board_page; }

// ASCII is the same in UTF-8 and in every code page, so text of ASCII alone
// (nearly every name) needs no decoding. Outside a UTF-8 locale nothing
// else is taken: the same keys would store other bytes on the screen.
std::optional<std::string> ArgumentText(std::string_view arg) {
  if (std::all_of(arg.begin(), arg.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
    return std::string(arg);
  if (!utf8_locale) return std::nullopt;
  std::string out;
  for (size_t pos = 0; pos < arg.size();) {
    std::optional<char32_t> cp = DecodeUtf8(arg, pos);
    if (!cp) return std::nullopt;
    // A control character passes as its byte, for the caller's own rules.
    const std::optional<uint8_t> byte =
        *cp < 0x80 ? std::optional<uint8_t>(static_cast<uint8_t>(*cp)) : EncodeChar(*board_page, *cp);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

namespace {

// Whether a character may be shown as itself in a refusal: not a C1
// control, nor one of the invisible marks that turn or hide text.
bool Visible(char32_t cp) {
  if (cp < 0xA0 || cp == 0xAD || cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB)) return false;
  return !(cp >= 0x2000 && cp <= 0x200F) && !(cp >= 0x2028 && cp <= 0x202F) && !(cp >= 0x2060 && cp <= 0x206F);
}

std::string HexByte(uint8_t byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("0x") + kHex[byte >> 4] + kHex[byte & 15];
}

}  // namespace

std::string ArgumentProblem(std::string_view arg) {
  const std::string page = "code page " + std::to_string(board_page->number);
  for (size_t pos = 0; pos < arg.size();) {
    const size_t at = pos;
    const auto byte = static_cast<uint8_t>(arg[at]);
    if (byte < 0x80) {
      ++pos;
      continue;
    }
    if (!utf8_locale)
      return "holds the byte " + HexByte(byte) +
             ", and this locale is not UTF-8, so it cannot be told which character that is (the screen would "
             "store it in " +
             page + "); run qmparcel in a UTF-8 locale, for instance LANG=C.UTF-8";
    const std::optional<char32_t> cp = DecodeUtf8(arg, pos);
    if (!cp) return "is not valid UTF-8 (the byte " + HexByte(byte) + ")";
    if (*cp < 0x80 || EncodeChar(*board_page, *cp)) continue;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*cp));
    const std::string shown = Visible(*cp) ? std::string(arg.substr(at, pos - at)) + " (" + code + ")" : code;
    return "holds " + shown + ", which " + page + " does not have";
  }
  return "holds a character " + page + " does not have";
}

char* PutShown(char* out, std::string_view text) { return PutRuns(out, text, NeedInText, PutShownByte); }

std::string ShownText(std::string_view text) { return Made(text, PutShown); }

// Control bytes are escaped, so only a comma or a quote needs the quotes.
char* PutCsvField(char* out, std::string_view text) {
  if (text.size() >= 8 && CopiedWhole(out, text, NeedInCsv)) return out + text.size();
  if (HoldsNeither(text, ',', '"')) return PutShown(out, text);
  *out++ = '"';
  size_t start = 0;
  for (size_t quote; (quote = text.find('"', start)) != std::string_view::npos; start = quote + 1) {
    out = PutShown(out, text.substr(start, quote - start));
    *out++ = '"';
    *out++ = '"';
  }
  out = PutShown(out, text.substr(start));
  *out++ = '"';
  return out;
}

std::string CsvField(std::string_view text) { return Made(text, PutCsvField); }

char* PutJsonString(char* out, std::string_view text) {
  *out++ = '"';
  out = PutRuns(out, text, NeedInJson, PutJsonByte);
  *out++ = '"';
  return out;
}

std::string JsonString(std::string_view text) { return Made(text, PutJsonString); }
