// Text between the command line and the board's files: arguments and
// standard input come in the user's locale, the files hold the board's code
// page. In a UTF-8 locale both ways convert; elsewhere only ASCII is taken
// in and stored bytes go out as they are; in every locale a control byte
// from a file is written as \xNN, so a file can never send the terminal or
// a log viewer a control sequence.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page.h"

// Decide once whether the locale is UTF-8 (the screen decides the same way),
// and take the board's code page.
void DecideText(const CodePage& page);
const CodePage& BoardPage();

// An argument or input line as the board's code page text; none when it is
// not valid UTF-8 in a UTF-8 locale, holds a character the code page lacks,
// or holds a byte above 0x7F in another locale (which cannot be read as
// the same character the screen would store). Control characters pass as
// their bytes, for the caller's own rules.
std::optional<std::string> ArgumentText(std::string_view arg);
// Why ArgumentText gave none, in words that follow the text's name:
// "holds \u0436 (U+0436), which code page 850 does not have".
std::string ArgumentProblem(std::string_view arg);

// The writers below put text at out and return the end of what they wrote.
// Room they need: kMostPerByte bytes for each stored byte, and two more.
constexpr size_t kMostPerByte = 6;

// Stored text for a person to read: glyphs in a UTF-8 locale, the bytes
// elsewhere; each byte below 0x20 and 0x7F, and outside a UTF-8 locale each
// byte from 0x80 to 0x9F (the C1 controls there), as \xNN.
char* PutShown(char* out, std::string_view text);
std::string ShownText(std::string_view text);

// One CSV field (RFC 4180): the text shown as above, in double quotes (inner
// ones doubled) when it holds a comma or a quote.
char* PutCsvField(char* out, std::string_view text);
std::string CsvField(std::string_view text);

// A JSON string of the stored bytes: UTF-8 always, every control character
// escaped as \u00XX, so the bytes can be told back exactly.
char* PutJsonString(char* out, std::string_view text);
std::string JsonString(std::string_view text);
