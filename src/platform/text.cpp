// The shared text jobs: folding, escaping, UTF-8, fields and numbers, and
// the words of sh and of the help.
#include "platform/text.h"

#include <algorithm>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// The plain range test does not depend on the locale, and bytes from 0x80 up fall outside it
// whether char is signed or not.
char FoldUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string FoldUpper(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldUpper(c);
  return folded;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // This also keeps b[i] in range in the loop below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldUpper(a[i]) != FoldUpper(b[i])) return false;
  return true;
}

char* PutHexEscape(char* out, uint8_t byte) {
  out[0] = '\\';
  out[1] = 'x';
  // High four bits first: 0x1B gives "1" then "B". No NUL is added, so callers use the returned
  // end, as PrintableAscii does.
  out[2] = kHexDigits[byte >> 4];
  out[3] = kHexDigits[byte & 15];
  return out + 4;
}

std::string PrintableAscii(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  char escape[4];
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x20 && byte < 0x7F)
      shown += c;
    else
      shown.append(escape, PutHexEscape(escape, byte));
  }
  return shown;
}

size_t Utf8SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms of ASCII,
  // and 0xF5 up would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The second byte decides overlong forms, surrogates and the upper bound;
// every later one need only be a continuation byte.
bool Utf8ByteFits(std::string_view so_far, uint8_t byte) {
  if (so_far.empty() || byte < 0x80 || byte > 0xBF) return false;
  if (so_far.size() != 1) return true;
  // The limits in bytes: E0 A0 80 is U+0800, the first to need three bytes; ED 9F BF is U+D7FF,
  // the last before the surrogates; F0 90 80 80 is U+10000; F4 8F BF BF is U+10FFFF.
  switch (static_cast<uint8_t>(so_far[0])) {
    case 0xE0: return byte >= 0xA0;
    case 0xED: return byte <= 0x9F;
    case 0xF0: return byte >= 0x90;
    case 0xF4: return byte <= 0x8F;
    default: return true;
  }
}

std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(text[pos]);
  const size_t len = Utf8SequenceLength(lead);
  // Checked before the loop, which then reads text[pos + i] without a bounds test.
  if (len == 0 || pos + len > text.size()) return std::nullopt;
  // Indexed by sequence length; entry 0 only fills the place, as length 0 has returned above.
  static constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t cp = lead & kLeadBits[len];
  for (size_t i = 1; i < len; ++i) {
    const auto next = static_cast<uint8_t>(text[pos + i]);
    if (!Utf8ByteFits(text.substr(pos, i), next)) return std::nullopt;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (next & 0x3F);
  }
  // Moved only after every byte has passed, so a failure leaves pos alone.
  pos += len;
  return cp;
}

// The caller must pass a valid code point, as none is refused here. U+00E9 becomes C3 A9: 0xC0 |
// 3, then 0x80 | 0x29.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::vector<std::string_view> SplitAt(std::string_view text, char sep) {
  std::vector<std::string_view> fields;
  // The test is <= so that a separator at the end still yields its empty last field: for "a," the
  // second turn starts at 2, the size, and adds "".
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find(sep, at), text.size());
    fields.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

std::optional<int64_t> DigitsValue(std::string_view text, size_t most_digits) {
  // Eighteen nines are below the int64_t maximum of about 9.22e18, so the sum below cannot
  // overflow.
  if (text.empty() || text.size() > std::min<size_t>(most_digits, 18)) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string GroupedNumber(int64_t number) {
  const std::string digits = std::to_string(number < 0 ? -number : number);
  std::string out = number < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in 32767 that is at i = 2,
    // with 767 left.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string ShellQuoted(std::string_view text) {
  constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./_-+:";
  // Empty text must take the quoted way, since '' is still a word to sh while nothing at all is
  // not.
  if (!text.empty() && text.find_first_not_of(kPlain) == std::string_view::npos) return std::string(text);
  std::string quoted = "'";
  // No escape works inside single quotes, so the quote is closed, an escaped one put, and a new
  // one opened: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool BeginsWithWords(std::string_view text, std::string_view words) {
  // starts_with and the size test come first, so the index is within text when it is read.
  return text.starts_with(words) && (words.empty() || text.size() == words.size() || text[words.size()] == ' ');
}

std::string WrapWords(std::string line, std::string_view text, size_t width, size_t indent) {
  std::string out;
  bool first = true;  // no blank before the first word
  for (const std::string_view word : SplitAt(text, ' ')) {
    if (word.empty()) continue;
    // With width 10, indent 2 and line "-C  go", "to" fits at 9 but "dir" would reach 13, so it
    // starts the next line as "  dir". A word too long for any line is still placed, because first
    // is true after a break.
    if (!first && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line.assign(indent, ' ');
      first = true;
    }
    if (!first) line += ' ';
    line += word;
    first = false;
  }
  return out + line + "\n";
}
