// The UTF-8 test of the locale: what the C library says where the locale is
// installed, and the variables' own names where it is not (this machine has
// C.utf8 but no en_US locale at all).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "platform/locale.h"

namespace {

// Set or unset the three variables.
void SetLocaleVariables(const char* lc_all, const char* lc_ctype, const char* lang) {
  const std::pair<const char*, const char*> vars[] = {{"LC_ALL", lc_all}, {"LC_CTYPE", lc_ctype}, {"LANG", lang}};
  for (auto [name, value] : vars) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
}

// The variable's value now, to put back after the test.
std::optional<std::string> Saved(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

struct LocaleCase {
  const char *lc_all, *lc_ctype, *lang;  // null: unset
  bool utf8;
};

TEST(Locale, Utf8FromTheInstalledLocaleOrFromTheNameOfOneThatIsNot) {
  const auto lc_all = Saved("LC_ALL"), lc_ctype = Saved("LC_CTYPE"), lang = Saved("LANG");
  const LocaleCase cases[] = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "en_US.UTF-8", true},  // not installed: its name decides
      {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "de_DE.ISO-8859-1", false},
      {"C", nullptr, "en_US.UTF-8", false},  // LC_ALL comes first
      {"", "en_US.UTF-8", "C", true},        // an empty variable counts as unset
      {"en_US.UTF-8", nullptr, "C", true},
      {nullptr, "fr_FR.ISO-8859-15", "en_US.UTF-8", false},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
                                      << (c.lang ? c.lang : "-"));
    SetLocaleVariables(c.lc_all, c.lc_ctype, c.lang);
    EXPECT_EQ(LocaleIsUtf8(), c.utf8);
  }
  auto c_str = [](const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; };
  SetLocaleVariables(c_str(lc_all), c_str(lc_ctype), c_str(lang));
}

}  // namespace
