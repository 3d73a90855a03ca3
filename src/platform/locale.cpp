// The UTF-8 test of the user's locale, as terminal programs commonly decide it.
#include "platform/locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Whether a locale name says UTF-8 ("en_US.UTF-8", "C.utf8").
bool NamesUtf8(std::string_view name) {
  return name.find("UTF-8") != std::string_view::npos || name.find("utf8") != std::string_view::npos ||
         name.find("utf-8") != std::string_view::npos || name.find("UTF8") != std::string_view::npos;
}

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
std::string_view LocaleVariable() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
  return {};
}

}  // namespace

// A name that says UTF-8, or the plain C locale, answers at once: asking
// setlocale loads the locale's files, a good part of the start-up time. Only
// other names (a bare "en_US", say) need its answer.
bool LocaleIsUtf8() {
  const std::string_view variable = LocaleVariable();
  if (NamesUtf8(variable)) return true;
  if (variable.empty() || variable == "C" || variable == "POSIX") return false;
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) utf8 = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}
