// DOS names to host paths: a name is cut to 79 characters, "\" and "/" both
// separate, a drive letter maps through QMPARCEL_DRIVE_<letter>, and every
// component is found in its directory whatever its letter case on disk:
// the name as spelled first, in one look, its directory listed only when
// that misses.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_internal.h"
#include "platform/text.h"

namespace dos {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The non-empty components; doubled separators count as one, as on DOS.
std::vector<std::string_view> Components(std::string_view name) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !IsSeparator(name[i])) continue;
    if (i > start) parts.push_back(name.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

// The variable that maps the drive a name begins with ("QMPARCEL_DRIVE_C"
// for "C:..."); empty for a name without a drive letter.
std::string DriveVariable(std::string_view name) {
  if (name.size() < 2 || name[1] != ':' || FoldUpper(name[0]) < 'A' || FoldUpper(name[0]) > 'Z') return {};
  std::string variable = "QMPARCEL_DRIVE_";
  variable.push_back(FoldUpper(name[0]));
  return variable;
}

// The directory a drive variable names; null when it is unset or empty.
const char* DriveRoot(const std::string& variable) {
  const char* root = std::getenv(variable.c_str());
  return root != nullptr && *root != '\0' ? root : nullptr;
}

// Where the name starts (a drive's root, "/" or "" for the current
// directory); the drive prefix is taken off name. 3 for an unmapped drive.
int StartOf(std::string_view& name, std::string& base) {
  const std::string variable = DriveVariable(name);
  if (!variable.empty()) {
    const char* root = DriveRoot(variable);
    if (root == nullptr) return kPathNotFound;
    base = root;
    name.remove_prefix(2);
  } else {
    base.clear();
    if (!name.empty() && IsSeparator(name[0])) base.push_back('/');
  }
  return kOk;
}

// dir joined with one more component ("" is the current directory).
std::string Join(const std::string& dir, std::string_view component) {
  if (dir.empty()) return std::string(component);
  return dir + (dir.back() == '/' ? "" : "/") + std::string(component);
}

// The listings of directories taken during the present step (while the
// board lock is held, no other copy changes the board's files), kept until
// it ends, so that one step lists a directory once however many of its names
// it misses. A listing is of a directory by device and inode, whatever
// spelling of its path found it; what this process makes, renames or deletes
// in it is noted as it happens. Nothing is kept outside a step.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string names;  // each entry's name and a NUL; a name deleted since begins with '/'
};
std::vector<Listing> listings;
bool in_step = false;

bool HasLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return FoldUpper(c) >= 'A' && FoldUpper(c) <= 'Z'; });
}

// The directory's names, as one listing reads them; false when it cannot be read.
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

// The listing of the step for the directory of that status; null when none is kept.
Listing* KeptListing(const struct stat& dir) {
  for (Listing& listing : listings)
    if (listing.dev == dir.st_dev && listing.ino == dir.st_ino) return &listing;
  return nullptr;
}

// The other spelling of component in dir (known to be missing as spelled),
// or none. A name without letters has no other spelling to list for. In a
// step, dir is listed at most once: seen is its status when the caller took
// one.
std::optional<std::string> FindOtherSpelling(const std::string& dir, std::string_view component,
                                             const struct stat* seen = nullptr) {
  if (!HasLetter(component)) return std::nullopt;
  std::string names;
  if (!in_step) return ReadNames(dir, names) ? OtherSpellingIn(names, component) : std::nullopt;
  struct stat st;
  if (seen == nullptr && stat(dir.empty() ? "." : dir.c_str(), &st) != 0) return std::nullopt;
  const struct stat& id = seen != nullptr ? *seen : st;
  Listing* kept = KeptListing(id);
  if (kept == nullptr) {
    if (!ReadNames(dir, names)) return std::nullopt;
    kept = &listings.emplace_back(Listing{id.st_dev, id.st_ino, std::move(names)});
  }
  return OtherSpellingIn(kept->names, component);
}

// The listing kept of host_path's directory; null when there is none.
Listing* ListingOfParent(const std::string& host_path) {
  if (listings.empty()) return nullptr;
  struct stat dir;
  return stat(internal::ParentDir(host_path).c_str(), &dir) == 0 ? KeptListing(dir) : nullptr;
}

// The last component of a host path.
std::string_view LastComponent(const std::string& host_path) {
  const size_t slash = host_path.find_last_of('/');
  return std::string_view(host_path).substr(slash == std::string::npos ? 0 : slash + 1);
}

// Where the name stands in the listing's names; npos when it is not there.
size_t FindName(std::string_view names, std::string_view name) {
  for (size_t at = 0; at < names.size();) {
    const size_t end = names.find('\0', at);
    if (names.substr(at, end - at) == name) return at;
    at = end + 1;
  }
  return std::string_view::npos;
}

// The entry of dir spelled as given, or else its other spelling; none when
// there is neither. denied tells that dir may not be searched by this user,
// so nothing in it is found.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& component, bool& denied) {
  struct stat st;
  if (lstat(Join(dir, component).c_str(), &st) == 0) return component;
  denied = errno == EACCES;
  if (denied) return std::nullopt;
  return FindOtherSpelling(dir, component);
}

// True when path is a directory; st gets its status.
bool IsDirectory(const std::string& path, struct stat& st) { return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode); }
bool IsDirectory(const std::string& path) {
  struct stat st;
  return IsDirectory(path, st);
}

// One more component of a name onto path (the last may be missing): 0, or
// why the walk stops there.
int Step(std::string& path, std::string component, bool last, std::string& blocked) {
  if (component != "." && component != "..") {
    bool denied = false;
    std::optional<std::string> found = FindEntry(path, component, denied);
    if (denied) {
      blocked = path.empty() ? "." : path;
      return kAccessDenied;
    }
    if (found) component = *found;
    else if (!last) return kPathNotFound;
  }
  path = Join(path, component);
  return last || IsDirectory(path) ? kOk : kPathNotFound;
}

// The path of the components, each as spelled.
std::string Spelled(std::string path, const std::vector<std::string_view>& parts) {
  for (std::string_view part : parts) path = Join(path, part);
  return path;
}

}  // namespace

// The variable that would map the drive of name, when it maps nothing.
std::string UnmappedDriveVariable(std::string_view name) {
  const std::string variable = DriveVariable(name);
  return variable.empty() || DriveRoot(variable) != nullptr ? std::string() : variable;
}

namespace internal {

// Host path for a DOS name; 3 when a directory on the way is missing, 5 (and
// blocked set to it) when one may not be entered by this user. The name as
// spelled is tried first, in one look: when it is there, each of its
// components is there as spelled, and that spelling wins (seen is then that
// look). When only the last is missing, only its directory is listed.
int Resolve(std::string_view name, std::string& host_path, std::string& blocked, std::optional<struct stat>* seen) {
  if (seen) seen->reset();
  name = name.substr(0, std::min(name.size(), kMaxNameLength));
  std::string path;
  if (int code = StartOf(name, path); code != kOk) return code;
  std::vector<std::string_view> parts = Components(name);
  std::string spelled = Spelled(path, parts);
  struct stat st;
  if (parts.empty() || lstat(spelled.c_str(), &st) == 0) {
    if (seen && !parts.empty()) *seen = st;
    host_path = std::move(spelled);
    return kOk;
  }
  const int err = errno;
  const std::string_view last = parts.back();
  const std::string dir = Spelled(path, std::vector<std::string_view>(parts.begin(), parts.end() - 1));
  struct stat dir_st;
  if (err == ENOENT && last != "." && last != ".." && (dir.empty() || IsDirectory(dir, dir_st))) {
    host_path = Join(dir, FindOtherSpelling(dir, last, dir.empty() ? nullptr : &dir_st).value_or(std::string(last)));
    return kOk;
  }
  for (size_t i = 0; i < parts.size(); ++i)
    if (int code = Step(path, std::string(parts[i]), i + 1 == parts.size(), blocked); code != kOk) return code;
  host_path = std::move(path);
  return kOk;
}

// An entry made under this spelling: the step's listing of its directory has it.
void NoteEntryMade(const std::string& host_path) {
  Listing* listing = ListingOfParent(host_path);
  const std::string_view name = LastComponent(host_path);
  if (listing == nullptr || FindName(listing->names, name) != std::string_view::npos) return;
  listing->names += name;
  listing->names += '\0';
}

// An entry deleted or renamed away: the step's listing of its directory no longer has it.
void NoteEntryGone(const std::string& host_path) {
  Listing* listing = ListingOfParent(host_path);
  const size_t at = listing == nullptr ? std::string_view::npos : FindName(listing->names, LastComponent(host_path));
  if (at != std::string_view::npos) listing->names[at] = '/';
}

std::string BlockedWords(const std::string& blocked) {
  return "this user may not enter the directory " + PrintableAscii(blocked);
}

}  // namespace internal

int ResolveName(std::string_view name, std::string& host_path) {
  std::string blocked;
  return internal::Resolve(name, host_path, blocked);
}

void BeginLookupStep() {
  in_step = true;
  listings.clear();
}

void EndLookupStep() {
  in_step = false;
  listings.clear();
}

// Where a name does not resolve, the same name with the drive mapped and
// Linux separators, so what is shown can be pasted into a shell.
std::string HostPathOf(std::string_view name) {
  std::string path, blocked;
  if (internal::Resolve(name, path, blocked) == kOk) return path;
  name = name.substr(0, std::min(name.size(), kMaxNameLength));
  if (StartOf(name, path) != kOk) return std::string(name);  // an unmapped drive: as given
  for (std::string_view part : Components(name)) path = Join(path, part);
  return path;
}

}  // namespace dos
