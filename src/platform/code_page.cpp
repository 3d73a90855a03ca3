// The code pages by number, the setting that chooses the board's, and the
// conversions both faces make through a table: a glyph per byte, and a
// binary search of the typed characters for the way back.
#include "platform/code_page.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text.h"

namespace {

constexpr int kDefault = 437;

// "437, 737, ... and 1125", for the refusal of an unknown value.
std::string KnownCodePages() {
  std::string list;
  for (size_t i = 0; i < kCodePageCount; ++i)
    list += (i == 0 ? "" : i + 1 == kCodePageCount ? " and " : ", ") + std::to_string(kCodePages[i].number);
  return list;
}

}  // namespace

const CodePage& CodePage437() { return *CodePageNumbered(kDefault); }

const CodePage* CodePageNumbered(int number) {
  const CodePage* end = kCodePages + kCodePageCount;
  const CodePage* page = std::find_if(kCodePages, end, [number](const CodePage& p) { return p.number == number; });
  return page == end ? nullptr : page;
}

std::string_view CodePageVariable() {
  const char* value = std::getenv("QMPARCEL_CODEPAGE");
  return value ? value : "";
}

// Read afresh at each call: the faces ask once at start, the file layer
// only when a name with bytes above 0x7F is missing as spelled.
const CodePage* CodePageSetting() {
  const std::string_view value = CodePageVariable();
  if (value.empty()) return CodePageNumbered(kDefault);
  const std::optional<int64_t> number = DigitsValue(value, 5);  // digits only, nothing else
  return number ? CodePageNumbered(static_cast<int>(*number)) : nullptr;
}

// The value shown with every byte that is not printable ASCII as \xNN, so
// a hostile value cannot drive the terminal.
std::string CodePageRefusal() {
  return "qmparcel: QMPARCEL_CODEPAGE=" + PrintableAscii(CodePageVariable().substr(0, 40)) +
         " is not a code page qmparcel knows: set it to the board's DOS code page, " + KnownCodePages() +
         " (437 when unset).\n";
}

std::optional<uint8_t> EncodeChar(const CodePage& page, char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  const TypedChar* end = page.typed + page.typed_count;
  const TypedChar* at = std::lower_bound(page.typed, end, cp, [](const TypedChar& t, char32_t c) { return t.cp < c; });
  if (at == end || at->cp != cp) return std::nullopt;
  return at->byte;
}

std::string ToUtf8(const CodePage& page, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const Utf8Glyph& glyph = page.utf8[static_cast<uint8_t>(c)];
    out.append(glyph.bytes, glyph.size);
  }
  return out;
}

std::string Utf8Spelling(const CodePage& page, std::string_view name) {
  std::string out;
  out.reserve(name.size() * 2);
  for (char c : name) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80)
      out += c;
    else
      out.append(page.utf8[byte].bytes, page.utf8[byte].size);
  }
  return out;
}

std::string UpperInPage(const CodePage& page, std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(page.upper[static_cast<uint8_t>(c)]);
  return out;
}
