// The account files are read here themselves rather than through the C
// library's name service, which a statically linked program cannot load.
#include "platform/identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/env.h"
#include "platform/text.h"

namespace {

// The whole file, with plain reads: a C++ file stream would bring the
// whole of the C++ locales into the program for these looks.
bool ReadAll(const char* path, std::string& text) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char block[4096];
  for (ssize_t got; (got = read(fd, block, sizeof block)) > 0 || (got < 0 && errno == EINTR);)
    if (got > 0) text.append(block, static_cast<size_t>(got));
  close(fd);
  return true;
}

}  // namespace

// A last line without its line feed is a line; the nothing after a last
// line feed is none.
void ForEachAccount(const char* path, const std::function<bool(const std::vector<std::string_view>&)>& each) {
  std::string text;
  if (!ReadAll(path, text)) return;
  const std::vector<std::string_view> lines = SplitAt(text, '\n');
  for (size_t i = 0; i < lines.size() && (i + 1 < lines.size() || !lines[i].empty()); ++i) {
    std::string_view line = lines[i];
    while (line.ends_with('\r')) line.remove_suffix(1);
    if (each(SplitAt(line, ':'))) return;
  }
}

unsigned long AccountNumber(std::string_view field) { return std::strtoul(std::string(field).c_str(), nullptr, 10); }

std::optional<unsigned long> AccountId(const std::vector<std::string_view>& fields) {
  if (fields.size() < 3 || fields[2].empty()) return std::nullopt;
  return AccountNumber(fields[2]);
}

std::optional<std::string> AccountName(const char* path, unsigned id) {
  std::optional<std::string> name;
  ForEachAccount(path, [&](const std::vector<std::string_view>& fields) {
    if (AccountId(fields) != id) return false;
    name = std::string(fields[0]);
    return true;
  });
  return name;
}

std::string LoginName() {
  static const std::string name = [] {
    std::string found = AccountName(kPasswdFile, getuid()).value_or("");
    if (found.empty()) found = FindEnvEntry("LOGNAME").value_or("");
    return found.empty() ? "uid " + std::to_string(getuid()) : found;
  }();
  return name;
}

std::string UtcTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}
