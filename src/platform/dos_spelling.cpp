// The other spellings of a name missing as spelled: the directory listed, or,
// where that costs more (a large directory, a short name), each spelling in
// another letter case looked up in turn. What a step found is kept until the
// step ends, and what this process changes meanwhile is noted in it.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_internal.h"
#include "platform/text.h"

namespace dos {
namespace {

// What a step found of a directory (by device and inode, whatever spelling
// of its path found it): every entry's name, or, where each spelling of one
// name was looked up instead, the spellings of that name that are there.
// While the board lock is held no other copy changes the board's files, so
// one step lists a directory once however many of its names it misses.
struct Found {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string only;   // the name folded to upper case when only its spellings were looked for
  std::string names;  // each name and a NUL; a name deleted since begins with '/'
};
std::vector<Found> found;
bool in_step = false;

bool IsLetter(char c) { return FoldUpper(c) >= 'A' && FoldUpper(c) <= 'Z'; }

// A listing reads an entry in about a fifth of a microsecond; a look for a
// name that is not there takes about four the first time and half of one
// once the kernel has seen the name. So the spellings are looked up one by
// one when there are fewer of them than a fifth of the entries, which the
// directory's size in bytes tells roughly (about 32 bytes an entry).
bool LookingUpIsCheaper(const struct stat& dir, std::string_view component) {
  const auto letters = std::count_if(component.begin(), component.end(), IsLetter);
  constexpr int64_t kBytesPerEntry = 32, kEntriesPerLook = 5;
  return letters < 20 && (kBytesPerEntry * kEntriesPerLook << letters) < static_cast<int64_t>(dir.st_size);
}

// Every entry of dir; false when it cannot be read.
bool ReadNames(const std::string& dir, std::string& names) {
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (listing == nullptr) return false;
  while (const dirent* entry = readdir(listing)) {
    names += entry->d_name;
    names += '\0';
  }
  closedir(listing);
  return true;
}

// The spellings of component in other letter cases that dir holds, each
// looked up (component itself is known to be missing).
std::string LookUpSpellings(const std::string& dir, std::string_view component) {
  std::vector<size_t> letters;
  for (size_t i = 0; i < component.size(); ++i)
    if (IsLetter(component[i])) letters.push_back(i);
  std::string names, spelling(component), path = dir.empty() ? "" : dir + (dir.back() == '/' ? "" : "/");
  const size_t base = path.size();
  for (uint32_t cases = 0; cases < (uint32_t{1} << letters.size()); ++cases) {
    for (size_t bit = 0; bit < letters.size(); ++bit) {
      const char upper = FoldUpper(component[letters[bit]]);
      spelling[letters[bit]] = (cases >> bit & 1) != 0 ? upper : static_cast<char>(upper - 'A' + 'a');
    }
    if (spelling == component) continue;
    path.resize(base);
    path += spelling;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) (names += spelling) += '\0';
  }
  return names;
}

// The first name in byte order that differs from component only in letter
// case; none when there is none.
std::optional<std::string> OtherSpellingIn(std::string_view names, std::string_view component) {
  std::optional<std::string_view> best;
  for (size_t at = 0; at < names.size();) {
    const size_t end = names.find('\0', at);
    const std::string_view candidate = names.substr(at, end - at);
    if (SameIgnoringCase(candidate, component) && (!best || candidate < *best)) best = candidate;
    at = end + 1;
  }
  return best ? std::optional<std::string>(*best) : std::nullopt;
}

bool SameDir(const Found& f, const struct stat& dir) { return f.dev == dir.st_dev && f.ino == dir.st_ino; }

// What the step found that answers for component in the directory; null when nothing does.
const Found* FoundFor(const struct stat& dir, std::string_view component) {
  for (const Found& f : found)
    if (SameDir(f, dir) && (f.only.empty() || SameIgnoringCase(f.only, component))) return &f;
  return nullptr;
}

// The names of dir that can differ from component only in letter case: all
// of its entries, or the spellings of component alone, whichever is cheaper
// to find; false when dir cannot be read.
bool NamesFor(const std::string& dir, const struct stat& st, std::string_view component, Found& f) {
  f = Found{st.st_dev, st.st_ino, {}, {}};
  if (!LookingUpIsCheaper(st, component)) return ReadNames(dir, f.names);
  f.only = FoldUpper(component);
  f.names = LookUpSpellings(dir, component);
  return true;
}

// Where the name stands in names; npos when it is not there.
size_t FindName(std::string_view names, std::string_view name) {
  for (size_t at = 0; at < names.size();) {
    const size_t end = names.find('\0', at);
    if (names.substr(at, end - at) == name) return at;
    at = end + 1;
  }
  return std::string_view::npos;
}

// Each record of the step that holds host_path's directory and could hold its name.
template <typename Change>
void ChangeFound(const std::string& host_path, Change change) {
  if (found.empty()) return;
  struct stat dir;
  if (stat(internal::ParentDir(host_path).c_str(), &dir) != 0) return;
  const size_t slash = host_path.find_last_of('/');
  const std::string_view name = std::string_view(host_path).substr(slash == std::string::npos ? 0 : slash + 1);
  for (Found& f : found)
    if (SameDir(f, dir) && (f.only.empty() || SameIgnoringCase(f.only, name))) change(f.names, name);
}

}  // namespace

namespace internal {

std::optional<std::string> FindOtherSpelling(const std::string& dir, std::string_view component,
                                             const struct stat* dir_status) {
  if (std::none_of(component.begin(), component.end(), IsLetter)) return std::nullopt;
  struct stat st;
  if (dir_status == nullptr && stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return std::nullopt;
  const struct stat& id = dir_status != nullptr ? *dir_status : st;
  if (const Found* kept = in_step ? FoundFor(id, component) : nullptr) return OtherSpellingIn(kept->names, component);
  Found fresh;
  if (!NamesFor(dir, id, component, fresh)) return std::nullopt;
  std::optional<std::string> other = OtherSpellingIn(fresh.names, component);
  if (in_step) found.push_back(std::move(fresh));
  return other;
}

void NoteEntryMade(const std::string& host_path) {
  ChangeFound(host_path, [](std::string& names, std::string_view name) {
    if (FindName(names, name) == std::string_view::npos) (names += name) += '\0';
  });
}

void NoteEntryGone(const std::string& host_path) {
  ChangeFound(host_path, [](std::string& names, std::string_view name) {
    if (const size_t at = FindName(names, name); at != std::string_view::npos) names[at] = '/';
  });
}

}  // namespace internal

void BeginLookupStep() {
  in_step = true;
  found.clear();
}

void EndLookupStep() {
  in_step = false;
  found.clear();
}

}  // namespace dos
