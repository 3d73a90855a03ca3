// The user's name is looked up in the passwd file itself rather than through
// the C library's name service, which a statically linked program cannot load.
#include "platform/identity.h"

#include <unistd.h>

#include <ctime>
#include <fstream>

#include "platform/env.h"

namespace {

// The name of the passwd line whose third field is uid; empty when none is.
std::string PasswdName(uid_t uid) {
  std::ifstream passwd("/etc/passwd");
  const std::string wanted = std::to_string(uid);
  for (std::string line; std::getline(passwd, line);) {
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    const size_t third = second == std::string::npos ? second : line.find(':', second + 1);
    if (third != std::string::npos && line.compare(second + 1, third - second - 1, wanted) == 0)
      return line.substr(0, first);
  }
  return {};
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
