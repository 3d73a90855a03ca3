// Writes the C++ source of the code page tables, taken from the C library's
// iconv and its case mapping at build time: the program is linked
// statically and cannot load iconv's modules when it runs.
//   code_page_gen OUTPUT.cpp
#include <iconv.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kNumbers[] = {437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 865, 866, 869, 1125};

// The glyphs the PC drew for bytes 0 to 31 (NUL as a blank) and 127, in
// every code page alike; iconv gives control characters there.
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kHouse = 0x2302;

// Characters a keyboard may send for a code page 437 glyph that Unicode
// spells two ways (the PC drew its sharp s as beta, its micro sign as mu).
constexpr std::pair<char32_t, char32_t> kAliases437[] = {
    {0x03B2, 0x00DF}, {0x03BC, 0x00B5}, {0x2205, 0x03C6}, {0x2208, 0x03B5}};

void Fail(const std::string& what) {
  std::fprintf(stderr, "code_page_gen: %s\n", what.c_str());
  std::exit(1);
}

// The character iconv gives for one byte of the code page; none where the
// code page leaves the byte undefined.
std::optional<char32_t> Decode(iconv_t cd, uint8_t byte) {
  char in[1] = {static_cast<char>(byte)};
  uint32_t out[2] = {};
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 1, ol = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || ol != sizeof out - 4) return std::nullopt;
  return out[0];
}

// The 256 characters of one code page, 0 where it has none.
std::array<char32_t, 256> OwnCharacters(int number) {
  const std::string name = "CP" + std::to_string(number);
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) Fail("iconv knows no " + name);
  std::array<char32_t, 256> chars{};
  for (int b = 0x20; b < 0x100; ++b)
    if (b != 0x7F) chars[b] = Decode(cd, static_cast<uint8_t>(b)).value_or(0);
  iconv_close(cd);
  for (int b = 0x20; b < 0x7F; ++b)
    if (chars[b] != static_cast<char32_t>(b)) Fail(name + " is not ASCII at " + std::to_string(b));
  return chars;
}

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// A glyph's UTF-8 as char literals.
std::string Utf8Of(char32_t cp) {
  auto b = [](uint32_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "'\\x%02X'", v & 0xFF);
    return std::string(text);
  };
  if (cp < 0x80) return "{{" + b(cp) + "}, 1}";
  if (cp < 0x800) return "{{" + b(0xC0 | (cp >> 6)) + ", " + b(0x80 | (cp & 0x3F)) + "}, 2}";
  if (cp > 0xFFFF) Fail("a glyph beyond U+FFFF");
  return "{{" + b(0xE0 | (cp >> 12)) + ", " + b(0x80 | ((cp >> 6) & 0x3F)) + ", " + b(0x80 | (cp & 0x3F)) + "}, 3}";
}

// One code page's table as C++: glyphs, UTF-8, capitals, own bytes, and its
// typed characters (name kTyped<number>) written to typed.
std::string PageSource(int number, const std::array<char32_t, 256>& cp437, std::string& typed) {
  const std::array<char32_t, 256> own = OwnCharacters(number);
  std::array<char32_t, 256> glyph{};
  std::vector<std::pair<char32_t, int>> back;
  for (int b = 0; b < 256; ++b) {
    glyph[b] = b < 0x20 ? kLow[b] : b == 0x7F ? kHouse : own[b] ? own[b] : cp437[b];
    if (b >= 0x20 && b != 0x7F && own[b]) back.emplace_back(own[b], b);
  }
  // The control range's glyphs type those bytes where the page has no such
  // letter of its own (CP850's section sign is 0xF5, not 0x15).
  for (int b = 1; b < 0x20; ++b)
    if (std::none_of(back.begin(), back.end(), [&](auto& p) { return p.first == kLow[b]; }))
      back.emplace_back(kLow[b], b);
  back.emplace_back(kHouse, 0x7F);
  if (number == 437)
    for (auto [alias, of] : kAliases437)
      for (int b = 0x80; b < 256; ++b)
        if (own[b] == of) back.emplace_back(alias, b);
  std::sort(back.begin(), back.end());
  std::string src = "    {" + std::to_string(number) + ",\n     {";
  for (int b = 0; b < 256; ++b) src += Hex(glyph[b], 4) + (b % 8 == 7 ? ",\n      " : ", ");
  src += "},\n     {";
  for (int b = 0; b < 256; ++b) src += Utf8Of(glyph[b]) + (b % 4 == 3 ? ",\n      " : ", ");
  src += "},\n     {";
  for (int b = 0; b < 256; ++b) {
    const auto upper = static_cast<char32_t>(towupper(static_cast<wint_t>(own[b])));
    int to = b;
    if (own[b] && upper != own[b])
      for (int u = 0x20; u < 256; ++u)
        if (own[u] == upper) to = u;
    src += Hex(static_cast<uint32_t>(to), 2) + (b % 16 == 15 ? ",\n      " : ", ");
  }
  src += "},\n     {";
  for (int i = 0; i < 32; ++i) {
    unsigned bits = 0;
    for (int k = 0; k < 8; ++k) {
      const int b = i * 8 + k;
      if (b != 0 && (b < 0x20 || b == 0x7F || own[b])) bits |= 1u << k;
    }
    src += Hex(bits, 2) + (i == 31 ? "" : ", ");
  }
  src += "},\n     kTyped" + std::to_string(number) + ", " + std::to_string(back.size()) + "},\n";
  typed += "constexpr TypedChar kTyped" + std::to_string(number) + "[] = {\n";
  for (size_t i = 0; i < back.size(); ++i)
    typed += std::string(i % 6 == 0 ? "    " : " ") + "{" + Hex(back[i].first, 4) + ", " +
             Hex(static_cast<uint32_t>(back[i].second), 2) + "}," + (i % 6 == 5 || i + 1 == back.size() ? "\n" : "");
  typed += "};\n";
  return src;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) Fail("usage: code_page_gen OUTPUT.cpp");
  // The case mapping of any UTF-8 locale; C.UTF-8 is built into glibc 2.35 and later.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr && std::setlocale(LC_CTYPE, "C.utf8") == nullptr &&
      std::setlocale(LC_CTYPE, "en_US.UTF-8") == nullptr)
    Fail("no UTF-8 locale (C.UTF-8) is installed, whose case mapping it needs");
  std::array<char32_t, 256> cp437 = OwnCharacters(437);
  std::string typed, pages;
  for (int number : kNumbers) pages += PageSource(number, cp437, typed);
  const std::string source =
      "// The code page tables, written at build time by tools/code_page_gen from\n"
      "// the C library's iconv and its case mapping. Not to be edited.\n"
      "#include \"platform/code_page.h\"\n\nnamespace {\n\n" +
      typed +
      "\n}  // namespace\n\n"
      "extern const CodePage kCodePages[] = {\n" +
      pages +
      "};\n"
      "extern const size_t kCodePageCount = " +
      std::to_string(std::size(kNumbers)) + ";\n";
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr || std::fwrite(source.data(), 1, source.size(), out) != source.size() || std::fclose(out) != 0)
    Fail(std::string("cannot write ") + argv[1]);
  return 0;
}
