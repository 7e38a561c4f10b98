#pragma once
// Times of day on calendar days, the reading of reminder times, and the writing of instants.
//
// Instants are milliseconds since 1970-01-01 00:00:00 UTC (the unit of WallClock). A reminder
// time is either a local date-time (the usual "2024-05-01T09:30") or, when the text carries a
// UTC mark or an offset, an absolute instant; local_zone.h turns the former into an instant.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/error.h"
#include "core/time/civil_date.h"

namespace brindo {

inline constexpr std::int64_t kMsPerDay = 86'400'000;

struct LocalDateTime {
  CivilDate date;
  std::uint32_t hour = 0;    // 0..23
  std::uint32_t minute = 0;  // 0..59
  std::uint32_t second = 0;  // 0..59

  friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
};

struct UtcInstant {
  std::int64_t ms = 0;

  friend auto operator<=>(const UtcInstant&, const UtcInstant&) = default;
};

// What a reminder text names: a wall-clock time in the local zone, or an absolute instant.
using ReminderTime = std::variant<LocalDateTime, UtcInstant>;

// Reads a reminder time:
//   "YYYY-MM-DDTHH:MM", with a space (or "t") in place of "T", optionally followed by ":SS"
//   and then by a fraction of a second (".", 1 to 9 digits; kept to the millisecond for an
//   instant, dropped for a local time), then optionally "Z"/"z" or an offset "+HH:MM"/"-HH:MM".
// Without a mark the result is a LocalDateTime; with one it is the UtcInstant it names.
// Leap seconds (":60") are refused. Fails with "not a reminder time: " and the text in
// double quotes.
[[nodiscard]] Result<ReminderTime> parse_reminder_time(std::string_view text);

// The instant at `t` read as UTC (no zone involved).
std::int64_t utc_ms_from_fields(const LocalDateTime& t);
// The UTC fields of an instant; fails with "date out of range" outside years 1..9999.
[[nodiscard]] Result<LocalDateTime> utc_fields_from_ms(std::int64_t ms);

// RFC 3339 in UTC with whole seconds (the part below one second dropped, towards the past) and
// "Z": "2024-05-01T07:30:00Z". An instant outside years 1..9999 is clamped to the nearest end.
std::string format_rfc3339_utc(std::int64_t ms);

// "YYYY-MM-DDTHH:MM", the form in which reminder times are stored.
std::string format_reminder_time(const LocalDateTime& t);

// "YYYY-MM-DD HH:MM:SS", the time fields joined by `time_separator` (':' for log lines, '.'
// where a colon cannot stand, as in file names: "2024-05-01 09.30.05").
std::string format_date_time(const LocalDateTime& t, char time_separator = ':');

}  // namespace brindo
