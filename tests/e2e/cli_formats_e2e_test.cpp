// The command line's csv and json read back by real parsers (python3's csv
// and json modules) over a list whose texts hold commas, quotes, line ends,
// control bytes and code page 437's high half: every field comes back as
// the locale's form of the stored text, the json one exactly as stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_board.h"
#include "platform/code_page.h"

namespace {

struct Stored {
  std::string user, file, del;
};

const std::vector<Stored> kEntries = {
    {"SMITH, JOHN", "C:\\FILES\\A,B.ZIP", "YES"},
    {"THE \"KID\"", "\"QUOTED\".TXT", "NO"},
    {"CTRL\x01\x1B[31m\x7F", "TAB\tAND\x1A", "Y\","},
    {"\x8E\x99\x9A\xE1 \xCD\xFF", "\xB0\xB1\xB2.ZIP", "NO"},
    {"LINE\r\nEND", "LF\nONLY", "NO"},
    {"", "", ""},
};

std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

// Run a python3 script over the bytes and give back what it printed.
std::string Python(const std::string& script, const std::string& input, const std::string& arg = "latin-1") {
  cli::Invocation run;
  run.program = "/usr/bin/env";
  run.args = {"python3", "-c", script, arg};
  run.env = {{"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"}};
  run.input = input;
  cli::Result r = cli::Execute(run);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// The csv read back by csv.reader, every field as the hex of its bytes in
// the locale's encoding (latin-1 keeps the C locale's bytes as they are).
const char* kCsvToHex = R"(
import csv, io, sys
encoding = sys.argv[1]
text = sys.stdin.buffer.read().decode(encoding)
for row in csv.reader(io.StringIO(text, newline=''), strict=True):
    print(' '.join(field.encode(encoding).hex() or '-' for field in row))
)";

// The json read back by json.loads (strict: no raw control characters), the
// texts turned back into code page 437 bytes.
const char* kJsonToHex = R"(
import json, sys
for entry in json.loads(sys.stdin.buffer.read().decode('utf-8', errors='strict')):
    texts = [entry['user'], entry['file'], entry['delete']]
    print(entry['number'], ' '.join(t.encode('cp437').hex() or '-' for t in texts))
)";

class CliFormats : public cli::Board {
 protected:
  void SetUp() override {
    Board::SetUp();
    std::string list;
    for (const Stored& e : kEntries) list += E(e.user, e.file, e.del);
    dir.Write("QMRL.LST", list);
  }

  std::string ListIn(const std::string& locale, const std::string& format) {
    auto env = Env();
    env["LC_ALL"] = locale;
    cli::Result r = cli::Execute({"list", "--format", format}, env, dir.path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
};

// The lines the csv script prints for the entries, each text in the form given.
std::string CsvExpected(std::string (*form)(std::string_view)) {
  std::string expected = Hex("number") + " " + Hex("user") + " " + Hex("file") + " " + Hex("delete") + "\n";
  int number = 0;
  for (const Stored& e : kEntries) {
    auto field = [&](const std::string& text) { return text.empty() ? std::string("-") : Hex(form(text)); };
    expected += Hex(std::to_string(++number)) + " " + field(e.user) + " " + field(e.file) + " " + field(e.del) + "\n";
  }
  return expected;
}

// Each byte the terminal would take for a control as \xNN: those below 0x20
// and 0x7F always, and outside a UTF-8 locale the C1 bytes 0x80 to 0x9F too.
std::string Escaped(std::string_view s, bool c1) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F || (c1 && c >= 0x80 && c <= 0x9F)) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

TEST_F(CliFormats, CsvInTheCLocaleGivesBackTheStoredBytesBarTheControls) {
  EXPECT_EQ(Python(kCsvToHex, ListIn("C", "csv")), CsvExpected([](std::string_view s) { return Escaped(s, true); }));
}

TEST_F(CliFormats, CsvInAUtf8LocaleGivesBackTheGlyphsTheScreenShows) {
  EXPECT_EQ(Python(kCsvToHex, ListIn("C.UTF-8", "csv"), "utf-8"), CsvExpected([](std::string_view s) {
              std::string out;  // the glyph of each byte but the controls
              for (char c : s)
                out += (c >= 0 && c < 0x20) || c == 0x7F ? Escaped({&c, 1}, false) : ToUtf8(CodePage437(), {&c, 1});
              return out;
            }));
}

TEST_F(CliFormats, JsonIsUtf8WithControlsEscapedAndGivesBackTheStoredBytesInEveryLocale) {
  std::string expected;
  int number = 0;
  for (const Stored& e : kEntries) {
    auto field = [](const std::string& text) { return text.empty() ? std::string("-") : Hex(text); };
    expected += std::to_string(++number) + " " + field(e.user) + " " + field(e.file) + " " + field(e.del) + "\n";
  }
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(Python(kJsonToHex, ListIn(locale, "json")), expected);
  }
}

TEST_F(CliFormats, TextNeverPassesAControlByteToTheTerminal) {
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    const std::string text = ListIn(locale, "text");
    size_t lines = 0;
    for (unsigned char c : text) {
      if (c == '\n')
        ++lines;
      else
        EXPECT_FALSE(c < 0x20 || c == 0x7F || (locale[1] == 0 && c >= 0x80 && c <= 0x9F)) << "byte " << int(c);
    }
    EXPECT_EQ(lines, kEntries.size()) << "one entry a line";
  }
  EXPECT_NE(ListIn("C", "text").find("3) CTRL\\x01\\x1B[31m\\x7F"), std::string::npos);
  EXPECT_NE(ListIn("C.UTF-8", "text").find("4) \u00C4\u00D6\u00DC\u00DF \u2550\u00A0"), std::string::npos);
}

}  // namespace
