// The command line's text conversions: arguments from the locale into code
// page 437 (bad UTF-8 and characters the code page lacks refused), stored
// text shown without ever passing a control byte, and JSON strings.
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
  explicit InLocale(const char* locale) {
    const char* old = std::getenv("LC_ALL");
    if (old != nullptr) saved_ = old;
    setenv("LC_ALL", locale, 1);
    DecideLocale();
  }
  ~InLocale() {
    if (saved_) setenv("LC_ALL", saved_->c_str(), 1);
    else unsetenv("LC_ALL");
    DecideLocale();
  }

 private:
  std::optional<std::string> saved_;
};

TEST(CliText, Utf8ArgumentsBecomeCodePage437OrAreRefused) {
  InLocale utf8("C.UTF-8");
  const struct {
    const char* arg;
    std::optional<std::string> cp437;
  } cases[] = {
      {"Alice Cooper", "Alice Cooper"},
      {"caf\u00E9 \u2550\u00A0", "caf\x82 \xCD\xFF"},
      {"a\tb\x7F", "a\tb\x7F"},  // controls pass, for the commands' own test
      {"\u20AC", std::nullopt},  // the euro sign: not in code page 437
      {"\xC3", std::nullopt},    // cut short
      {"\xC0\xAF", std::nullopt},  // overlong
      {"\xED\xA0\x80", std::nullopt},  // a surrogate
      {"\x82", std::nullopt},  // a code page 437 byte is no UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(ArgumentText(c.arg), c.cp437) << c.arg;
}

TEST(CliText, OutsideUtf8TheBytesPassAsTheyAre) {
  InLocale plain("C");
  EXPECT_EQ(ArgumentText("\x82\xC3"), "\x82\xC3");
  // The C1 bytes 0x80 to 0x9F are controls to a terminal here: escaped too.
  EXPECT_EQ(ShownText("A\x01\x1B[2J\x7F\x82\x9B\xA0\xFF"), "A\\x01\\x1B[2J\\x7F\\x82\\x9B\xA0\xFF");
}

TEST(CliText, ShownTextInUtf8IsTheScreensGlyphs) {
  InLocale utf8("C.UTF-8");
  // Bar the controls, which no file may send a terminal.
  EXPECT_EQ(ShownText("\x01\x1B\x82\xCD\x9B"), "\\x01\\x1B\u00E9\u2550\u00A2");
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
        const std::string csv = odd == '"' ? "\"" + before + "\"\"" + after + "\"" : odd == ',' ? "\"" + text + "\"" : ShownText(text);
        EXPECT_EQ(CsvField(text), csv) << where;
      }
  std::string printable;
  for (char c = ' '; c <= '~'; ++c) printable += c;
  EXPECT_EQ(ShownText(printable), printable);
  std::erase_if(printable, [](char c) { return c == '"' || c == '\\' || c == ','; });
  EXPECT_EQ(JsonString(printable), "\"" + printable + "\"");
  EXPECT_EQ(CsvField(printable), printable);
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
