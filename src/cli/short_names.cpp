// The long names behind a short one are guessed as the emulators make short
// names: the first letters of the long name, upper case, without blanks and
// dots, then ~ and a number, and the first three letters of its extension.
#include "cli/short_names.h"

#include <utility>
#include <vector>

#include "platform/dir_names.h"
#include "platform/dos_file.h"
#include "platform/text.h"

namespace {

// A character DOS allows in a name.
bool DosNameChar(char c) {
  constexpr std::string_view kMarks = "!#$%&'()-@^_`{}~";
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kMarks.find(c) != std::string_view::npos;
}

// The upper-case DOS characters of text, the others left out.
std::string DosChars(std::string_view text) {
  std::string out;
  for (char c : FoldUpper(text))
    if (DosNameChar(c)) out += c;
  return out;
}

// A name split at its last dot: the stem and the extension.
std::pair<std::string_view, std::string_view> StemAndExtension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// Already a DOS name: at most 8 and 3 characters, each one DOS allows.
bool IsShortName(std::string_view name) {
  const auto [stem, extension] = StemAndExtension(name);
  return !stem.empty() && stem.size() <= 8 && extension.size() <= 3 && DosChars(stem) == FoldUpper(stem) &&
         DosChars(extension) == FoldUpper(extension);
}

// The long names of names that the emulator could have shortened to short.
std::vector<std::string> LongNamesFor(std::string_view short_name, const std::vector<std::string>& names) {
  const std::string folded = FoldUpper(short_name);
  const auto [stem, extension] = StemAndExtension(folded);
  const std::string_view start = stem.substr(0, stem.find('~'));
  std::vector<std::string> found;
  for (const std::string& name : names) {
    const auto [long_stem, long_extension] = StemAndExtension(name);
    if (!IsShortName(name) && DosChars(long_stem).starts_with(start) &&
        DosChars(long_extension).substr(0, 3) == extension)
      found.push_back(name);
  }
  return found;
}

// An 8.3 name for a long one: its first eight and three DOS characters.
std::string EightThreeName(std::string_view long_name) {
  const auto [stem, extension] = StemAndExtension(long_name);
  const std::string ext = DosChars(extension).substr(0, 3);
  return DosChars(stem).substr(0, 8) + (ext.empty() ? "" : "." + ext);
}

// The short name without its ~ and number: NEWSLE~1.TXT gives NEWSLE.TXT.
std::string WithoutTilde(std::string_view short_name) {
  const std::string folded = FoldUpper(short_name);
  const auto [stem, extension] = StemAndExtension(folded);
  const std::string start(stem.substr(0, stem.find('~')));
  return extension.empty() ? start : start + "." + std::string(extension);
}

}  // namespace

std::string ShortNameAdvice(std::string_view file) {
  const size_t cut = file.find_last_of("\\/:");
  const std::string_view last = cut == std::string_view::npos ? file : file.substr(cut + 1);
  if (last.find('~') == std::string_view::npos) return {};
  std::string dir_name(cut == std::string_view::npos ? "." : file.substr(0, cut + 1));
  std::string dir;
  std::vector<std::string> names;
  if (ListDirectory(dir_name, dir, names) != dos::kOk) dir = dos::HostPathOf(dir_name);
  if (cut == std::string_view::npos) dir.clear();  // a bare name stands in the board's directory, as mv's does
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::vector<std::string> found = LongNamesFor(last, names);
  const std::string from = found.size() == 1 ? found.front() : "LONG-NAME";
  const std::string to = found.size() == 1 ? EightThreeName(from) : WithoutTilde(last);
  return "DOS programs see a long Linux name only through a short name such as this one, which only the "
         "emulator knows; give the file an 8.3 name on the Linux side and flag that name (mv " +
         ShellQuoted(PrintableAscii(dir + from)) + " " + ShellQuoted(PrintableAscii(dir + to)) + ")";
}
