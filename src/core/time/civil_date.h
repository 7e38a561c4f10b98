#pragma once
// Calendar days (year, month, day) in the proleptic Gregorian calendar, without time of day or
// time zone, and the arithmetic every subsystem does on them.
//
// Supported range: 0001-01-01 to 9999-12-31, the days a "YYYY-MM-DD" text can name. Every
// operation whose result would leave that range, or that is given a date outside it, fails
// with "date out of range" instead of wrapping around; nothing here crashes on any input.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

// Days of the week, numbered from Sunday as the repeat rules number them.
enum class Weekday : std::uint8_t {
  Sunday = 0,
  Monday,
  Tuesday,
  Wednesday,
  Thursday,
  Friday,
  Saturday
};

// The full lower-case English name ("sunday" .. "saturday").
std::string_view weekday_name(Weekday day);

struct CivilDate {
  std::int32_t year = 1970;
  std::uint32_t month = 1;  // 1..12
  std::uint32_t day = 1;    // 1..days_in_month

  friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

inline constexpr std::int32_t kMinYear = 1;
inline constexpr std::int32_t kMaxYear = 9999;

bool is_leap_year(std::int64_t year);
// Length of `month` (1..12) in `year`; 0 for a month outside 1..12.
std::uint32_t days_in_month(std::int64_t year, std::uint32_t month);

// True when `d` names a real day inside the supported range.
bool is_valid_date(const CivilDate& d);

// The date, or "date out of range" / "no such date YYYY-MM-DD" when it does not exist.
[[nodiscard]] Result<CivilDate> make_date(std::int64_t year, std::int64_t month, std::int64_t day);

// Days since 1970-01-01 (negative before it). `d` must be valid.
std::int64_t days_since_epoch(const CivilDate& d);
// The inverse; fails with "date out of range" outside the supported range.
[[nodiscard]] Result<CivilDate> date_from_days(std::int64_t days);

// `d` plus `days` (which may be negative).
[[nodiscard]] Result<CivilDate> add_days(const CivilDate& d, std::int64_t days);

// `d` plus `months` calendar months, the day cut to the target month's length (31 January
// plus one month is 28 or 29 February).
[[nodiscard]] Result<CivilDate> add_months(const CivilDate& d, std::int64_t months);

// `d` plus `years`, 29 February becoming 28 February in a year that is not a leap year.
[[nodiscard]] Result<CivilDate> add_years(const CivilDate& d, std::int64_t years);

Weekday weekday_of(const CivilDate& d);

// Strict "YYYY-MM-DD": exactly ten bytes, four-digit year, two-digit month and day, a real
// day. Anything else fails with "not a date (YYYY-MM-DD): " and the text in double quotes.
[[nodiscard]] Result<CivilDate> parse_date(std::string_view text);

// "YYYY-MM-DD".
std::string format_date(const CivilDate& d);

}  // namespace brindo
