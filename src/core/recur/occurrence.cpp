/*
 * Computes dates from a repeat rule in two independent ways. next_occurrence steps forward by the
 * rule's interval: it finds the target week, month or year first, then places the day inside it,
 * and reports unusable rule parts as errors. first_occurrence_from instead tries one day after
 * another against a yes-or-no test of the rule and has no error to give. Both rest on weekday
 * numbers that count from Sunday as 0, and no state is kept between calls.
 */
#include "core/recur/occurrence.h"

#include <algorithm>
#include <array>
#include <vector>

namespace brindo {
namespace {

constexpr std::array<std::string_view, 4> kOrdinalIndexes = {"first", "second", "third", "fourth"};

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::int64_t step_of(const Recurrence& rule) {
  // Widened to 64 bits so that the sums and the multiplication by 7 in the callers cannot
  // overflow, even for the largest 32-bit interval.
  return rule.interval == 0 ? 1 : std::int64_t{rule.interval};
}

int weekday_number(Weekday w) { return static_cast<int>(w); }

// Weekday and index of a relative rule: the first listed day (Monday when none) and the
// index ("first" when none).
Result<Weekday> relative_weekday(const Recurrence& rule) {
  if (rule.days_of_week.empty()) return Weekday::Monday;
  return parse_weekday(rule.days_of_week.front());
}

std::string_view relative_index(const Recurrence& rule) {
  return rule.index ? std::string_view(*rule.index) : std::string_view("first");
}

// Looks for a later listed day in the current week, which the interval does not affect; failing
// that, it goes to the first listed day of the week `step` weeks on. With Monday and Thursday
// listed and a step of 2, a Tuesday (2) gives Thursday, 4 - 2 = 2 days on. A Friday (5) goes back
// to its Sunday and then 2 * 7 + 1 = 15 days forward, which is 10 days after the Friday.
Result<CivilDate> next_weekly(const Recurrence& rule, const CivilDate& date) {
  const int today = weekday_number(weekday_of(date));
  std::vector<int> days;
  days.reserve(rule.days_of_week.size() + 1);
  for (const std::string& name : rule.days_of_week)
    days.push_back(weekday_number(BRINDO_TRY(parse_weekday(name))));
  // With today as the only entry no day is later in this week, so the result is the same weekday,
  // `step` weeks on.
  if (days.empty()) days.push_back(today);
  std::sort(days.begin(), days.end());
  for (const int day : days)
    if (day > today) return add_days(date, day - today);
  const CivilDate sunday = BRINDO_TRY(add_days(date, -today));
  return add_days(sunday, step_of(rule) * 7 + days.front());
}

// Year and month `months` after those of `date`.
Result<CivilDate> month_ahead(const CivilDate& date, std::int64_t months) {
  // Starts from day 1, which every month has, so the day of `date` cannot influence which month is
  // reached. Callers use only the year and month and set the day themselves.
  return add_months(CivilDate{date.year, date.month, 1}, months);
}

// A yearly rule's month: its own, or `date`'s when 0.
Result<std::uint32_t> yearly_month(const Recurrence& rule, const CivilDate& date) {
  if (rule.month == 0) return date.month;
  if (rule.month > 12) return fail("bad month " + std::to_string(rule.month));
  return rule.month;
}

// `date`'s year plus the step, inside the supported range.
Result<std::int64_t> year_ahead(const Recurrence& rule, const CivilDate& date) {
  const std::int64_t year = std::int64_t{date.year} + step_of(rule);
  if (year > kMaxYear) return fail("date out of range");
  return year;
}

bool lists_weekday(const Recurrence& rule, Weekday day) {
  if (rule.days_of_week.empty()) return true;
  return std::any_of(rule.days_of_week.begin(), rule.days_of_week.end(),
                     [&](const std::string& name) {
                       const auto parsed = parse_weekday(name);
                       // An unreadable name matches no day. A list holding only such names
                       // therefore fits nothing, whereas an empty list fits every weekday.
                       return parsed && *parsed == day;
                     });
}

bool fits(const Recurrence& rule, const CivilDate& d) {
  switch (rule.kind) {
    case Kind::Daily:
      return true;
    case Kind::Weekly:
      return lists_weekday(rule, weekday_of(d));
    case Kind::AbsoluteMonthly:
      return day_of_month_matches(rule.day_of_month, d);
    case Kind::RelativeMonthly:
      return lists_weekday(rule, weekday_of(d)) && index_matches(rule, d);
    case Kind::AbsoluteYearly:
      return d.month == rule.month && day_of_month_matches(rule.day_of_month, d);
    case Kind::RelativeYearly:
      return d.month == rule.month && lists_weekday(rule, weekday_of(d)) && index_matches(rule, d);
  }
  return false;
}

}  // namespace

Result<Weekday> parse_weekday(std::string_view name) {
  for (int i = 0; i < 7; ++i) {
    const auto day = static_cast<Weekday>(i);
    if (equals_ignoring_ascii_case(name, weekday_name(day))) return day;
  }
  return fail("bad weekday " + std::string(name));
}

Result<CivilDate> date_in_month(std::int64_t year, std::uint32_t month, std::uint32_t day) {
  if (month < 1 || month > 12) return fail("bad month " + std::to_string(month));
  if (year < kMinYear || year > kMaxYear) return fail("date out of range");
  const std::uint32_t length = days_in_month(year, month);
  // Day 31 in April becomes 30. The step below then turns 0 into 1.
  const std::uint32_t cut = std::min(day, length);
  return CivilDate{static_cast<std::int32_t>(year), month, cut == 0 ? 1 : cut};
}

Result<CivilDate> nth_weekday_in_month(std::int64_t year, std::uint32_t month, Weekday weekday,
                                       std::string_view index) {
  if (index == "last") {
    // Asking for day 31 yields the month's last day, whatever its length.
    const CivilDate end = BRINDO_TRY(date_in_month(year, month, 31));
    // Adding 7 keeps the remainder from going negative. If the month ends on Wednesday the 30th
    // (3) and Friday (5) is wanted, (3 - 5 + 7) % 7 = 5 days back gives the 25th.
    const int back = (weekday_number(weekday_of(end)) - weekday_number(weekday) + 7) % 7;
    return CivilDate{end.year, end.month, end.day - static_cast<std::uint32_t>(back)};
  }
  const auto it = std::find(kOrdinalIndexes.begin(), kOrdinalIndexes.end(), index);
  if (it == kOrdinalIndexes.end()) return fail("bad index " + std::string(index));
  const CivilDate start = BRINDO_TRY(date_in_month(year, month, 1));
  // Days from the 1st to the first wanted weekday, 0 to 6. In a month starting on Friday (5), the
  // first Tuesday (2) is (2 - 5 + 7) % 7 = 4 days on, the 5th, and "third" adds 14 for the 19th.
  // The largest result is 1 + 6 + 21 = 28, so the day exists in every month.
  const int ahead = (weekday_number(weekday) - weekday_number(weekday_of(start)) + 7) % 7;
  const auto weeks = static_cast<std::uint32_t>(it - kOrdinalIndexes.begin());
  return CivilDate{start.year, start.month, 1 + static_cast<std::uint32_t>(ahead) + 7 * weeks};
}

Result<CivilDate> next_occurrence(const Recurrence& rule, const CivilDate& date) {
  if (!is_valid_date(date)) return fail("date out of range");
  const std::int64_t n = step_of(rule);
  switch (rule.kind) {
    case Kind::Daily:
      return add_days(date, n);
    case Kind::Weekly:
      return next_weekly(rule, date);
    case Kind::AbsoluteMonthly: {
      // Without a day of its own the rule follows `date`, so a cut day carries on: January 31
      // gives the end of February, and February 28 then gives March 28. With dayOfMonth 31 the
      // series returns to March 31.
      const std::uint32_t day = rule.day_of_month == 0 ? date.day : rule.day_of_month;
      const CivilDate target = BRINDO_TRY(month_ahead(date, n));
      return date_in_month(target.year, target.month, day);
    }
    case Kind::RelativeMonthly: {
      const Weekday weekday = BRINDO_TRY(relative_weekday(rule));
      const std::string_view index = relative_index(rule);
      const CivilDate target = BRINDO_TRY(month_ahead(date, n));
      return nth_weekday_in_month(target.year, target.month, weekday, index);
    }
    case Kind::AbsoluteYearly: {
      const std::uint32_t month = BRINDO_TRY(yearly_month(rule, date));
      const std::uint32_t day = rule.day_of_month == 0 ? date.day : rule.day_of_month;
      return date_in_month(BRINDO_TRY(year_ahead(rule, date)), month, day);
    }
    case Kind::RelativeYearly: {
      const Weekday weekday = BRINDO_TRY(relative_weekday(rule));
      const std::string_view index = relative_index(rule);
      const std::uint32_t month = BRINDO_TRY(yearly_month(rule, date));
      return nth_weekday_in_month(BRINDO_TRY(year_ahead(rule, date)), month, weekday, index);
    }
  }
  return fail("date out of range");
}

CivilDate first_occurrence_from(const Recurrence& rule, const CivilDate& date) {
  if (rule.kind == Kind::Daily || !is_valid_date(date)) return date;
  // 400 days cover more than a full year, so a yearly rule meets its month and day whatever the
  // start. The bound also ends the search for rules that no day fits, such as one with month 0.
  for (std::int64_t k = 0; k < 400; ++k) {
    const auto candidate = add_days(date, k);
    if (!candidate) break;
    if (fits(rule, *candidate)) return *candidate;
  }
  return date;
}

bool day_of_month_matches(std::uint32_t day_of_month, const CivilDate& date) {
  // The cut mirrors date_in_month: a rule for day 31 fits April 30, and one for day 29 fits
  // February 28 in a common year.
  return date.day == std::min(day_of_month, days_in_month(date.year, date.month));
}

bool index_matches(const Recurrence& rule, const CivilDate& date) {
  if (!rule.index) return true;
  const std::string_view index = *rule.index;
  if (index == "last") {
    // In a 30-day month the 24th fits, since a week later is the 1st, but the 23rd does not, since
    // a week later is the 30th.
    const auto week_later = add_days(date, 7);
    // Past the end of the supported range every later day is "another month".
    return !week_later || week_later->month != date.month;
  }
  const auto it = std::find(kOrdinalIndexes.begin(), kOrdinalIndexes.end(), index);
  if (it == kOrdinalIndexes.end()) return true;
  // "second" is at position 1, so it starts at 1 * 7 + 1 = 8 and covers days 8 to 14.
  const auto first = static_cast<std::uint32_t>(it - kOrdinalIndexes.begin()) * 7 + 1;
  return date.day >= first && date.day < first + 7;
}

}  // namespace brindo
