// DOS names to host paths: a name is cut to 79 characters, "\" and "/" both
// separate, a drive letter maps through QMPARCEL_DRIVE_<letter>, and every
// component is found in its directory whatever its letter case on disk:
// the name as spelled first, in one look, its other spellings searched for
// (dos_spelling.cpp) only when that misses; a component with bytes of the
// board's code page also as those characters in UTF-8, as some emulators
// name DOS files on the host.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/code_page.h"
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

// A component with bytes above 0x7F that is missing as its bytes: the same
// characters spelled in UTF-8 through the board's code page, in any letter
// case; none when that is missing too, or the component is ASCII.
std::optional<std::string> FindUtf8Spelling(const std::string& dir, std::string_view component,
                                            const struct stat* dir_status) {
  if (std::all_of(component.begin(), component.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
    return std::nullopt;
  const CodePage* page = CodePageSetting();
  const std::string utf8 = Utf8Spelling(page ? *page : CodePage437(), component);
  struct stat st;
  if (lstat(Join(dir, utf8).c_str(), &st) == 0) return utf8;
  return internal::FindOtherSpelling(dir, utf8, dir_status);
}

// The component in its other letter case, or else in UTF-8.
std::optional<std::string> FindOtherName(const std::string& dir, std::string_view component,
                                         const struct stat* dir_status = nullptr) {
  if (std::optional<std::string> found = internal::FindOtherSpelling(dir, component, dir_status)) return found;
  return FindUtf8Spelling(dir, component, dir_status);
}

// The entry of dir spelled as given, or else its other spelling; none when
// there is neither. denied tells that dir may not be searched by this user,
// so nothing in it is found.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& component, bool& denied) {
  struct stat st;
  if (lstat(Join(dir, component).c_str(), &st) == 0) return component;
  denied = errno == EACCES;
  if (denied) return std::nullopt;
  return FindOtherName(dir, component);
}

// True when path is a directory; st gets its status.
bool IsDirectory(const std::string& path, struct stat& st) {
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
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
    if (found)
      component = *found;
    else if (!last)
      return kPathNotFound;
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
    const std::optional<std::string> other = FindOtherName(dir, last, dir.empty() ? nullptr : &dir_st);
    host_path = Join(dir, other.value_or(std::string(last)));
    return kOk;
  }
  for (size_t i = 0; i < parts.size(); ++i)
    if (int code = Step(path, std::string(parts[i]), i + 1 == parts.size(), blocked); code != kOk) return code;
  host_path = std::move(path);
  return kOk;
}

std::string BlockedWords(const std::string& blocked) {
  return "this user may not enter the directory " + PrintableAscii(blocked);
}

}  // namespace internal

int ResolveName(std::string_view name, std::string& host_path) {
  std::string blocked;
  return internal::Resolve(name, host_path, blocked);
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
