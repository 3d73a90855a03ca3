// Times as the sysop reads and gives them: the history keeps UTC, but a
// listing shows the local zone with its offset, and a date given on the
// command line is a day of the local calendar.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A time as the journal writes it ("2026-12-23T10:15:02Z") as seconds since
// the epoch; none for anything else.
std::optional<int64_t> UtcSeconds(std::string_view text);
// Seconds since the epoch in the local zone, with its offset:
// "2026-12-23T11:15:02+01:00".
std::string LocalTimeText(int64_t seconds);
// A local date, or a date and time ("2026-12-23", "2026-12-23T10:00",
// "2026-12-23 10:00:30"), as seconds since the epoch; none for anything else.
std::optional<int64_t> LocalDateSeconds(std::string_view text);
// Now, in seconds since the epoch.
int64_t NowSeconds();
