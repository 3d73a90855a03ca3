// The user's name is looked up in the passwd file itself rather than through
// the C library's name service, which a statically linked program cannot load.
#include "platform/identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <string_view>

#include "platform/env.h"

namespace {

// The name of the passwd line whose third field is uid, when line is one.
std::optional<std::string> NameIfUid(std::string_view line, std::string_view wanted) {
  const size_t first = line.find(':');
  const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
  const size_t third = second == std::string_view::npos ? second : line.find(':', second + 1);
  if (third == std::string_view::npos || line.substr(second + 1, third - second - 1) != wanted) return std::nullopt;
  return std::string(line.substr(0, first));
}

// The name of the passwd line whose third field is uid; empty when none is.
// Read with plain reads, a block at a time: a C++ file stream would bring
// the whole of the C++ locales into the program for this one look.
std::string PasswdName(uid_t uid) {
  const int fd = open("/etc/passwd", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const std::string wanted = std::to_string(uid);
  std::string pending;  // the start of a line the last block cut
  char block[4096];
  std::optional<std::string> found;
  for (ssize_t got; !found && ((got = read(fd, block, sizeof block)) > 0 || (got < 0 && errno == EINTR));) {
    pending.append(block, static_cast<size_t>(std::max<ssize_t>(got, 0)));
    size_t start = 0;
    for (size_t end; !found && (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
      found = NameIfUid(std::string_view(pending).substr(start, end - start), wanted);
    pending.erase(0, start);
  }
  close(fd);
  if (!found) found = NameIfUid(pending, wanted);  // a last line without its line feed
  return found.value_or(std::string());
}

}  // namespace

std::string LoginName() {
  static const std::string name = [] {
    std::string found = PasswdName(getuid());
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
