// The small text jobs every layer shares, written once: ASCII upper case as
// DOS folded it, bytes shown as \xNN where they could drive a terminal, UTF-8
// taken apart and put together, fields split at a separator, digits read as
// a number, counts grouped by thousands, words quoted for sh, matched and
// wrapped for the help.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "a" to "z" become "A" to "Z"; every other byte stays as it is.
char FoldUpper(char c);
std::string FoldUpper(std::string_view text);
// Equal when only the case of ASCII letters differs.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// Put byte at out as the four characters \xNN (upper-case hex digits);
// the end of what was put.
char* PutHexEscape(char* out, uint8_t byte);
// The bytes with each one that is not printable ASCII (0x20 to 0x7E) written
// as \xNN: a name in a message that can never send the terminal a control.
std::string PrintableAscii(std::string_view bytes);
// True for the C0 controls and DEL (0x00 to 0x1F, 0x7F).
inline bool IsControlByte(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// How many bytes the UTF-8 character that starts with lead has: 1 for ASCII,
// 2 to 4 for a valid lead byte, 0 for a byte that cannot start one.
size_t Utf8SequenceLength(uint8_t lead);
// Whether byte may follow so_far, the first bytes of one UTF-8 character
// (no overlong forms, surrogates, or code points beyond U+10FFFF).
bool Utf8ByteFits(std::string_view so_far, uint8_t byte);
// The code point at text[pos], moving pos past it; none for a broken or
// cut sequence (pos is then left where it was).
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos);
// Append a code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// The fields of text between each sep, empty ones included: "a,,b" is "a",
// "" and "b"; "" is one empty field. The views point into text.
std::vector<std::string_view> SplitAt(std::string_view text, char sep);
// The number that text writes in decimal digits and nothing else (no sign,
// no blank), 1 to most_digits of them (at most 18, so it never overflows);
// none for anything else.
std::optional<int64_t> DigitsValue(std::string_view text, size_t most_digits);

// A count with a comma between each group of three digits: "32,767".
std::string GroupedNumber(int64_t number);

// text as one word for sh: as it is where it holds only letters, digits and
// ./_-+:, else in single quotes (each quote inside as '\''). The bytes are
// taken as they are: show them safely first where they came from a file.
std::string ShellQuoted(std::string_view text);

// True when text is words, or begins with them and a blank: "add --group N"
// begins with "add" and "add --group", not with "ad". Empty words begin anything.
bool BeginsWithWords(std::string_view text, std::string_view words);
// line, then the words of text each after a blank, a line end before a word
// that would pass column width; each further line starts with indent blanks.
// The first word stays on line, however long it is.
std::string WrapWords(std::string line, std::string_view text, size_t width, size_t indent);
