// Environment lookup as DOS did it: the first entry whose name matches byte
// for byte, directly followed by "=".
#include "platform/env.h"

#include <unistd.h>

std::optional<std::string> FindEnvEntry(std::string_view name) {
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view e(*entry);
    if (e.size() > name.size() && e.substr(0, name.size()) == name && e[name.size()] == '=')
      return std::string(e.substr(name.size() + 1));
  }
  return std::nullopt;
}
