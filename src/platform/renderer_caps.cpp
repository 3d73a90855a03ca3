// Padding removal and the kept formatted capabilities (see renderer_caps.h).
#include "platform/renderer_caps.h"

#include <cctype>

// term.h defines many short macros; it comes last so they touch nothing above.
#include <term.h>

namespace {

// Length of a padding mark "$<digits[.digit][*][/]>" at the start of s, or 0.
size_t PaddingLength(std::string_view s) {
  if (s.size() < 4 || s[0] != '$' || s[1] != '<') return 0;
  size_t i = 2;
  auto digits = [&] {
    const size_t from = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i > from;
  };
  if (!digits()) return 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    digits();
  }
  while (i < s.size() && (s[i] == '*' || s[i] == '/')) ++i;
  return i < s.size() && s[i] == '>' ? i + 1 : 0;
}

}  // namespace

// Copy cap, leaving out every well-formed padding mark.
std::string WithoutPadding(std::string_view cap) {
  std::string out;
  out.reserve(cap.size());
  for (size_t i = 0; i < cap.size();) {
    if (size_t pad = PaddingLength(cap.substr(i))) {
      i += pad;
    } else {
      out += cap[i++];
    }
  }
  return out;
}

// Keep the capability; nothing is formatted yet. Without one, no value is in range.
CapCache::CapCache(std::string cap, int firsts, int seconds, int base)
    : cap_(WithoutPadding(cap)),
      firsts_(cap_.empty() ? 0 : firsts),
      seconds_(seconds),
      base_(base),
      slot_(static_cast<size_t>(firsts_ * seconds), 0) {}

// Format a value not formatted yet through tparm and keep the result. A result longer
// than 255 bytes is not kept (no terminal sends one) and counts as absent.
std::string_view CapCache::Format(int first, int second) const {
  if (cap_.empty()) return {};
  const char* s = tiparm(cap_.c_str(), first + base_, second);
  const std::string text = s ? WithoutPadding(s) : std::string();
  if (text.empty() || text.size() > 255) return {};
  const auto at = pool_.size();
  slot_[static_cast<size_t>(first * seconds_ + second)] =
      static_cast<uint32_t>(at) << 8 | static_cast<uint32_t>(text.size());
  pool_ += text;
  return std::string_view(pool_.data() + at, text.size());
}
