// The two forms of the mount table: mountinfo's ("36 35 98:0 / /mnt rw -
// nfs srv:/x rw,vers=3,nolock") and mounts' ("srv:/x /mnt nfs rw,nolock 0
// 0"); blanks and other bytes in paths are written there as octal escapes.
#include "platform/mounts.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/text.h"

namespace {

// The blank-separated fields of a line, runs of blanks as one.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields = SplitAt(line, ' ');
  std::erase(fields, std::string_view());
  return fields;
}

// "\040" back to a blank, and every other three-digit octal escape.
std::string Unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto octal = [&](size_t at, char top) { return text[at] >= '0' && text[at] <= top; };
    if (text[i] == '\\' && i + 3 < text.size() && octal(i + 1, '3') && octal(i + 2, '7') && octal(i + 3, '7')) {
      out.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// One line of either form; none for a line that is neither. mountinfo's
// optional fields end at a lone "-", after which come the file system's
// type, its source and its own options.
std::optional<Mount> ParseLine(std::string_view line) {
  const std::vector<std::string_view> f = Fields(line);
  size_t dash = 6;
  while (dash < f.size() && f[dash] != "-") ++dash;
  if (f.size() >= 6 && dash + 2 < f.size()) {
    const std::string super = dash + 3 < f.size() ? "," + std::string(f[dash + 3]) : "";
    return Mount{Unescaped(f[4]), std::string(f[dash + 1]), Unescaped(f[dash + 2]), std::string(f[5]) + super};
  }
  if (f.size() >= 4 && f[1].starts_with('/'))
    return Mount{Unescaped(f[1]), std::string(f[2]), Unescaped(f[0]), std::string(f[3])};
  return std::nullopt;
}

// True when path is point or lies below it.
bool Within(std::string_view path, std::string_view point) {
  if (point == "/") return true;
  return path.starts_with(point) && (path.size() == point.size() || path[point.size()] == '/');
}

}  // namespace

std::optional<Mount> MountHolding(std::string_view table, std::string_view path) {
  std::optional<Mount> best;
  for (const std::string_view line : SplitAt(table, '\n')) {
    std::optional<Mount> mount = ParseLine(line);
    if (mount && Within(path, mount->point) && (!best || mount->point.size() >= best->point.size())) best = mount;
  }
  return best;
}

std::string ReadMountTable(const char* path) {
  const char* const tables[] = {"/proc/self/mountinfo", "/proc/mounts"};
  for (const char* name : tables) {
    const int fd = open(path != nullptr ? path : name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (path != nullptr) return {};
      continue;
    }
    std::string text;
    char buffer[8192];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
  }
  return {};
}

bool HasOption(std::string_view options, std::string_view option) {
  const std::vector<std::string_view> all = SplitAt(options, ',');
  return std::find(all.begin(), all.end(), option) != all.end();
}
