// The C library's time zone (TZ, else /etc/localtime) turns the journal's
// UTC into local time and a local date back into a moment; the texts are
// parsed here by hand, so nothing but the digits in their places is taken.
#include "platform/local_time.h"

#include <ctime>

#include "platform/text.h"

namespace {

// The number of count digits at text[at], or none when a byte there is no digit.
std::optional<int> Digits(std::string_view text, size_t at, size_t count) {
  if (at + count > text.size()) return std::nullopt;
  const std::optional<int64_t> value = DigitsValue(text.substr(at, count), count);
  return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// "YYYY-MM-DD" at the start of text, its fields checked for range (the day
// against the month's length by the round trip the callers make).
bool DateParts(std::string_view text, std::tm& parts) {
  const std::optional<int> year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  if (!year || !month || !day || text[4] != '-' || text[7] != '-') return false;
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return false;
  parts.tm_year = *year - 1900;
  parts.tm_mon = *month - 1;
  parts.tm_mday = *day;
  return true;
}

// "HH:MM" or "HH:MM:SS" as the whole of text.
bool ClockParts(std::string_view text, std::tm& parts) {
  const std::optional<int> hour = Digits(text, 0, 2), minute = Digits(text, 3, 2);
  if (!hour || !minute || text[2] != ':' || *hour > 23 || *minute > 59) return false;
  parts.tm_hour = *hour;
  parts.tm_min = *minute;
  if (text.size() == 5) return true;
  const std::optional<int> second = Digits(text, 6, 2);
  if (text.size() != 8 || text[5] != ':' || !second || *second > 59) return false;
  parts.tm_sec = *second;
  return true;
}

// The same day, month and year came back: no 31 February slipped through.
bool SameDay(const std::tm& asked, const std::tm& made) {
  return asked.tm_year == made.tm_year && asked.tm_mon == made.tm_mon && asked.tm_mday == made.tm_mday;
}

}  // namespace

std::optional<int64_t> UtcSeconds(std::string_view text) {
  std::tm parts{};
  if (text.size() != 20 || text[10] != 'T' || text[19] != 'Z' || !DateParts(text, parts) ||
      !ClockParts(text.substr(11, 8), parts))
    return std::nullopt;
  const std::tm asked = parts;
  const std::time_t seconds = timegm(&parts);
  if (!SameDay(asked, parts)) return std::nullopt;
  return static_cast<int64_t>(seconds);
}

std::string LocalTimeText(int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm parts{};
  localtime_r(&when, &parts);
  char text[40];
  const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &parts);
  // The offset +0100 as ISO 8601 writes it in a time: +01:00.
  if (n < 5) return std::string(text, n);
  return std::string(text, n - 2) + ":" + std::string(text + n - 2, 2);
}

std::optional<int64_t> LocalDateSeconds(std::string_view text) {
  std::tm parts{};
  if (text.size() < 10 || !DateParts(text, parts)) return std::nullopt;
  if (text.size() > 10 && ((text[10] != 'T' && text[10] != ' ') || !ClockParts(text.substr(11), parts)))
    return std::nullopt;
  parts.tm_isdst = -1;  // the zone's rule decides, summer or winter
  const std::tm asked = parts;
  const std::time_t seconds = std::mktime(&parts);
  if (seconds == static_cast<std::time_t>(-1) || !SameDay(asked, parts)) return std::nullopt;
  return static_cast<int64_t>(seconds);
}

int64_t NowSeconds() { return static_cast<int64_t>(std::time(nullptr)); }
