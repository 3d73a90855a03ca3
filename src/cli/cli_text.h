// Text between the command line and the board's files: arguments and
// standard input come in the user's locale, the files hold code page 437.
// In a UTF-8 locale both ways convert, elsewhere the bytes pass as they are.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// Decide once whether the locale is UTF-8 (the screen decides the same way).
void DecideLocale();

// An argument or input line as code page 437 text; none when it is not valid
// UTF-8 in a UTF-8 locale or holds a character code page 437 lacks.
std::optional<std::string> ArgumentText(std::string_view arg);

// True when the text holds a control byte (0 to 31 or 127), which the
// screen's line input never takes and a group file must not hold.
bool HasControl(std::string_view text);

// Stored text for a person to read: glyphs in a UTF-8 locale; elsewhere the
// bytes, a control byte written as \xNN so it cannot reach a terminal as one.
std::string ShownText(std::string_view text);

// One CSV field (RFC 4180): the text in the locale's form, in double quotes
// (inner ones doubled) when it holds a comma, a quote, CR or LF.
std::string CsvField(std::string_view text);

// A JSON string of the stored bytes: UTF-8 always, every control character
// escaped as \u00XX, so the bytes can be told back exactly.
std::string JsonString(std::string_view text);
