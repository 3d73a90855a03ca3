// The command line's text conversions: arguments from the locale into the
// board's code page (bad UTF-8, characters the code page lacks, and outside
// UTF-8 every byte above 0x7F refused, each in words), stored text shown
// without ever passing a control byte, and JSON strings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "cli/cli_text.h"
#include "core/flag_names.h"

namespace {

// Run the body in the locale named, deciding the conversions afresh.
class InLocale {
 public:
  explicit InLocale(const char* locale, int page = 437) {
    const char* old = std::getenv("LC_ALL");
    if (old != nullptr) saved_ = old;
    setenv("LC_ALL", locale, 1);
    DecideText(*CodePageNumbered(page));
  }
  ~InLocale() {
    if (saved_)
      setenv("LC_ALL", saved_->c_str(), 1);
    else
      unsetenv("LC_ALL");
    DecideText(CodePage437());
  }

 private:
  std::optional<std::string> saved_;
};

TEST(CliText, Utf8ArgumentsBecomeTheBoardsCodePageOrAreRefusedInWords) {
  const struct {
    int page;
    const char* arg;
    std::optional<std::string> stored;
    const char* problem;
  } cases[] = {
      {437, "Alice Cooper", "Alice Cooper", ""},
      {437, "caf\u00E9 \u2550\u00A0", "caf\x82 \xCD\xFF", ""},
      {437, "a\tb\x7F", "a\tb\x7F", ""},  // controls pass, for the commands' own test
      {866, "\u0418\u0432\u0430\u043D \u2550", "\x88\xA2\xA0\xAD \xCD", ""},
      {850, "JO\u00C3O", "JO\xC7O", ""},
      {852, "\u0141\u00F3d\u017A",
       "\x9D\xA2"
       "d\xAB",
       ""},
      {437, "\u20AC", std::nullopt, "holds \u20AC (U+20AC), which code page 437 does not have"},
      {850, "\u0418", std::nullopt, "holds \u0418 (U+0418), which code page 850 does not have"},
      {866, "ab\u202Ecd", std::nullopt, "holds U+202E, which code page 866 does not have"},  // never shown raw
      {437, "\xC3", std::nullopt, "is not valid UTF-8 (the byte 0xC3)"},                     // cut short
      {437, "\xC0\xAF", std::nullopt, "is not valid UTF-8 (the byte 0xC0)"},                 // overlong
      {437, "\xED\xA0\x80", std::nullopt, "is not valid UTF-8 (the byte 0xED)"},             // a surrogate
      {437, "\x82", std::nullopt, "is not valid UTF-8 (the byte 0x82)"},  // a code page byte is no UTF-8
  };
  for (const auto& c : cases) {
    InLocale utf8("C.UTF-8", c.page);
    EXPECT_EQ(ArgumentText(c.arg), c.stored) << c.arg;
    if (!c.stored) {
      EXPECT_EQ(ArgumentProblem(c.arg), c.problem) << c.arg;
    }
  }
}

// Outside UTF-8 a byte above 0x7F could be any character: it is refused
// with the way on, never stored as it is (the screen would store another).
TEST(CliText, OutsideUtf8OnlyAsciiIsTaken) {
  InLocale plain("C", 866);
  EXPECT_EQ(ArgumentText("Plain ASCII\t"), "Plain ASCII\t");
  EXPECT_EQ(ArgumentText("J\xC3\xBCrgen"), std::nullopt);
  EXPECT_EQ(ArgumentProblem("J\xC3\xBCrgen"),
            "holds the byte 0xC3, and this locale is not UTF-8, so it cannot be told which character that is (the "
            "screen would store it in code page 866); run qmparcel in a UTF-8 locale, for instance LANG=C.UTF-8");
}

TEST(CliText, OutsideUtf8StoredBytesPassAsTheyAre) {
  InLocale plain("C");
  // The C1 bytes 0x80 to 0x9F are controls to a terminal here: escaped too.
  EXPECT_EQ(ShownText("A\x01\x1B[2J\x7F\x82\x9B\xA0\xFF"), "A\\x01\\x1B[2J\\x7F\\x82\\x9B\xA0\xFF");
}

TEST(CliText, ShownTextInUtf8IsTheScreensGlyphsInTheBoardsCodePage) {
  {
    InLocale utf8("C.UTF-8");
    // Bar the controls, which no file may send a terminal.
    EXPECT_EQ(ShownText("\x01\x1B\x82\xCD\x9B"), "\\x01\\x1B\u00E9\u2550\u00A2");
  }
  InLocale utf8("C.UTF-8", 866);
  EXPECT_EQ(ShownText("\x88\x82\x80\x8D \xCD"), "\u0418\u0412\u0410\u041D \u2550");
  EXPECT_EQ(JsonString("\x88\\"), "\"\u0418\\\\\"");
  EXPECT_EQ(CsvField("\x88,"), "\"\u0418,\"");
}

TEST(CliText, JsonStringsAreUtf8WithEveryControlEscaped) {
  for (const char* locale : {"C", "C.UTF-8"}) {
    InLocale in(locale);
    EXPECT_EQ(JsonString("\x01\x1F\x7F\"\\/\x82"), "\"\\u0001\\u001f\\u007f\\\"\\\\/\u00E9\"") << locale;
  }
}

// Text is copied eight bytes at a time while it is printable ASCII: a byte
// that needs more is found wherever it stands in the words (the last one
// overlapping the one before), in every form, and handled as in a text of
// its own.
TEST(CliText, AByteThatNeedsMoreIsFoundWhereverItStands) {
  InLocale utf8("C.UTF-8");
  auto inside = [](const std::string& quoted) { return quoted.substr(1, quoted.size() - 2); };
  for (size_t length = 1; length <= 19; ++length)
    for (size_t at = 0; at < length; ++at)
      for (const char odd : {'\x01', '\x1F', '\x7F', '\x80', '\x9F', '\xFF', ',', '"', '\\'}) {
        std::string text(length, 'a');
        text[at] = odd;
        const std::string before = text.substr(0, at), after = text.substr(at + 1), alone(1, odd);
        const std::string where = std::to_string(length) + "/" + std::to_string(at) + "/" + std::to_string(odd & 0xFF);
        EXPECT_EQ(ShownText(text), before + ShownText(alone) + after) << where;
        EXPECT_EQ(JsonString(text), "\"" + before + inside(JsonString(alone)) + after + "\"") << where;
        const std::string csv = odd == '"'   ? "\"" + before + "\"\"" + after + "\""
                                : odd == ',' ? "\"" + text + "\""
                                             : ShownText(text);
        EXPECT_EQ(CsvField(text), csv) << where;
      }
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable += c;
  EXPECT_EQ(ShownText(printable), printable);
  std::erase_if(printable, [](char c) { return c == '"' || c == '\\' || c == ','; });
  EXPECT_EQ(JsonString(printable), "\"" + printable + "\"");
  EXPECT_EQ(CsvField(printable), printable);
}

// Texts dense with bytes in need (a Cyrillic name, a DOS path's
// backslashes, controls that take the most room) come out as each byte
// would alone, within the writers' room (the sanitizer build sees a store
// past it).
TEST(CliText, TextsDenseWithBytesInNeedComeOutByteForByte) {
  InLocale utf8("C.UTF-8", 866);
  auto inside = [](const std::string& quoted) { return quoted.substr(1, quoted.size() - 2); };
  const std::string kinds[] = {"\x01", "\x88", "\\", "a\x01", "\x01\x01\x01\x01\x01\x01\x01z", "C:\\F\\\x8D"};
  for (const std::string& kind : kinds)
    for (size_t length = 1; length <= 24; ++length) {
      std::string text;
      while (text.size() < length) text += kind;
      text.resize(length);
      std::string shown, json;
      for (char c : text) {
        shown += ShownText(std::string(1, c));
        json += inside(JsonString(std::string(1, c)));
      }
      EXPECT_EQ(ShownText(text), shown) << length << " of " << kind;
      EXPECT_EQ(JsonString(text), "\"" + json + "\"") << length << " of " << kind;
    }
}

TEST(CliText, WhatTheListCannotHoldIsFound) {
  const struct {
    std::string text;
    size_t capacity;
    bool empty_allowed;
    TextProblem problem;
  } cases[] = {
      {"Plain name \x82\xFF", 30, false, TextProblem::None},
      {std::string(30, 'n'), 30, false, TextProblem::None},
      {std::string(31, 'n'), 30, false, TextProblem::TooLong},
      {std::string(36, 'f'), 35, false, TextProblem::TooLong},
      {"", 30, false, TextProblem::Empty},
      {"", 30, true, TextProblem::None},
      {"a\tb", 30, false, TextProblem::Control},
      {"\x1A", 30, false, TextProblem::Control},
      {"x\x7F", 30, false, TextProblem::Control},
      {"\r", 30, false, TextProblem::Control},
      {std::string("a\0b", 3), 30, false, TextProblem::Control},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckListText(c.text, c.capacity, c.empty_allowed), c.problem) << c.text;
}

}  // namespace
