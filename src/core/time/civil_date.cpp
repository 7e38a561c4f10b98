/*
 * Converts between calendar dates and day counts from 1970-01-01, and builds date arithmetic,
 * weekdays and text on that. Day steps go through the count and back, month and year steps through
 * a running month number. Steps are bounded before they are added, so sums cannot overflow. The
 * weekday, day count and formatting functions check nothing and count on a valid date.
 */
#include "core/time/civil_date.h"

#include <array>
#include <cstdio>

#include "core/base/text.h"

namespace brindo {
namespace {

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar (H. Hinnant's
// algorithm); valid for any year an int32 holds.
std::int64_t days_from_civil(std::int64_t y, std::uint32_t m, std::uint32_t d) {
  // Years are counted from March, so a leap day comes last and shifts no other month; January and
  // February belong to the year before.
  y -= m <= 2 ? 1 : 0;
  // Division rounds toward zero, so negative years are shifted to round down: -1 gives era -1 and
  // yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = m > 2 ? m - 3 : m + 9;
  // Gives the day of the March-based year without a table: mp 0, 1 and 2 start at days 0, 31 and
  // 61.
  const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  return era * 146097 + doe - 719468;
}

const std::int64_t kMinDays = days_from_civil(kMinYear, 1, 1);
const std::int64_t kMaxDays = days_from_civil(kMaxYear, 12, 31);

std::unexpected<Error> out_of_range() { return fail("date out of range"); }

}  // namespace

std::string_view weekday_name(Weekday day) {
  static constexpr std::array<std::string_view, 7> kNames = {
      "sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
  return kNames[static_cast<std::size_t>(day) % 7];
}

bool is_leap_year(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::uint32_t days_in_month(std::int64_t year, std::uint32_t month) {
  static constexpr std::array<std::uint32_t, 12> kLengths = {31, 28, 31, 30, 31, 30,
                                                             31, 31, 30, 31, 30, 31};
  // With length 0 no day passes is_valid_date, and the table is not read out of bounds.
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return kLengths[month - 1];
}

bool is_valid_date(const CivilDate& d) {
  return d.year >= kMinYear && d.year <= kMaxYear && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= days_in_month(d.year, d.month);
}

Result<CivilDate> make_date(std::int64_t year, std::int64_t month, std::int64_t day) {
  if (year < kMinYear || year > kMaxYear) return out_of_range();
  // Out-of-range parts become 0, which is_valid_date refuses; a bare cast could wrap day
  // 4294967297 to 1.
  const CivilDate d{static_cast<std::int32_t>(year),
                    month < 0 || month > 12 ? 0u : static_cast<std::uint32_t>(month),
                    day < 0 || day > 31 ? 0u : static_cast<std::uint32_t>(day)};
  if (!is_valid_date(d)) {
    char text[64];
    std::snprintf(text, sizeof text, "no such date %04lld-%02lld-%02lld",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day));
    return fail(text);
  }
  return d;
}

std::int64_t days_since_epoch(const CivilDate& d) {
  return days_from_civil(d.year, d.month, d.day);
}

Result<CivilDate> date_from_days(std::int64_t days) {
  if (days < kMinDays || days > kMaxDays) return out_of_range();
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing: the era's last day, 146096, gives 145999 / 365 = 399,
  // where a plain division would give 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula: doy 31 gives mp 157 / 153 = 1, April, and day 31 - 31 + 1 = 1.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return CivilDate{static_cast<std::int32_t>(year), static_cast<std::uint32_t>(month),
                   static_cast<std::uint32_t>(day)};
}

Result<CivilDate> add_days(const CivilDate& d, std::int64_t days) {
  if (!is_valid_date(d)) return out_of_range();
  // Both bounds keep the sum far from overflow.
  if (days < kMinDays - kMaxDays || days > kMaxDays - kMinDays) return out_of_range();
  return date_from_days(days_since_epoch(d) + days);
}

Result<CivilDate> add_months(const CivilDate& d, std::int64_t months) {
  if (!is_valid_date(d)) return out_of_range();
  constexpr std::int64_t kSpan = (kMaxYear - kMinYear + 1) * std::int64_t{12};
  if (months < -kSpan || months > kSpan) return out_of_range();
  // Months are numbered from year 0, so 2024-01-31 plus one month is 24289: year 2024, month 2,
  // and the day is cut to 29.
  const std::int64_t index = std::int64_t{d.year} * 12 + (d.month - 1) + months;
  const std::int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
  const auto month = static_cast<std::uint32_t>(index - year * 12 + 1);
  if (year < kMinYear || year > kMaxYear) return out_of_range();
  const std::uint32_t length = days_in_month(year, month);
  return CivilDate{static_cast<std::int32_t>(year), month, d.day < length ? d.day : length};
}

Result<CivilDate> add_years(const CivilDate& d, std::int64_t years) {
  // Checked before the multiplication so that years * 12 cannot overflow.
  if (years < -(kMaxYear - kMinYear) || years > kMaxYear - kMinYear) return out_of_range();
  return add_months(d, years * 12);
}

// The remainder is negative before 1970, hence the added 7: day -1 gives (-1 + 7 + 4) % 7 = 3,
// Wednesday.
Weekday weekday_of(const CivilDate& d) {
  const std::int64_t days = days_since_epoch(d);
  // 1970-01-01 was a Thursday.
  const std::int64_t w = ((days % 7) + 7 + 4) % 7;
  return static_cast<Weekday>(w);
}

Result<CivilDate> parse_date(std::string_view text) {
  const auto bad = [&] { return fail("not a date (YYYY-MM-DD): " + quote_debug(text)); };
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return bad();
  // Takes digits only, so a sign or a space fails.
  const auto number = [&](std::size_t from, std::size_t len, std::int64_t& out) {
    out = 0;
    for (std::size_t i = from; i < from + len; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  std::int64_t y = 0, m = 0, day = 0;
  if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, day)) return bad();
  auto date = make_date(y, m, day);
  // Replaces make_date's message, so that a failure always quotes the text as given.
  if (!date) return bad();
  return *date;
}

std::string format_date(const CivilDate& d) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year), d.month, d.day);
  return text;
}

}  // namespace brindo
