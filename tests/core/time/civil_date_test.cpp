/*
 * Checks calendar arithmetic on plain dates from 0001-01-01 to 9999-12-31: reading, writing, day
 * numbers counted from 1970-01-01, weekdays, and steps by days, months and years. A step that
 * leaves the range is an error, while a month step that overshoots a shorter month stops at its
 * last day.
 */
#include "core/time/civil_date.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

// For text known to be a date; refusals are tested on parse_date directly.
CivilDate d(const char* text) { return parse_date(text).value(); }

TEST(CivilDateTest, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(is_leap_year(2024));
  EXPECT_TRUE(is_leap_year(2000));
  // Divisible by 100 but not by 400, unlike 2000.
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_FALSE(is_leap_year(2023));
  EXPECT_EQ(days_in_month(2024, 2), 29u);
  EXPECT_EQ(days_in_month(2023, 2), 28u);
  EXPECT_EQ(days_in_month(2023, 4), 30u);
  EXPECT_EQ(days_in_month(2023, 12), 31u);
  // A month outside 1 to 12 has no days, so no day number fits into it.
  EXPECT_EQ(days_in_month(2023, 0), 0u);
  EXPECT_EQ(days_in_month(2023, 13), 0u);
}

TEST(CivilDateTest, ParseIsStrict) {
  EXPECT_EQ(d("2024-02-29"), (CivilDate{2024, 2, 29}));
  EXPECT_EQ(d("0001-01-01"), (CivilDate{1, 1, 1}));
  // "+024-01-01" has the right length, and a lenient number reader would take it for the year 24.
  for (const char* bad : {"2023-02-29", "2024-13-01", "2024-00-10", "2024-01-00", "2024-01-40",
                          "2024-1-01", "2024-01-01 ", " 2024-01-01", "2024/01/01", "24-01-01",
                          "0000-01-01", "2024-01-0a", "", "+024-01-01", "2024-01-01T00:00"}) {
    EXPECT_FALSE(parse_date(bad)) << bad;
  }
  EXPECT_EQ(parse_date("2024-13-01").error().message(), "not a date (YYYY-MM-DD): \"2024-13-01\"");
}

TEST(CivilDateTest, FormatRoundTrips) {
  EXPECT_EQ(format_date({2024, 3, 5}), "2024-03-05");
  // The year is padded to four digits, without which parse_date would refuse the text.
  EXPECT_EQ(format_date({7, 12, 31}), "0007-12-31");
}

TEST(CivilDateTest, DaysRoundTripAcrossTheWholeRange) {
  EXPECT_EQ(days_since_epoch({1970, 1, 1}), 0);
  // 30 years of 365 days are 10950, the leap days from 1972 to 1996 add 7, and January and
  // February 2000 add 31 + 29: 11017.
  EXPECT_EQ(days_since_epoch({2000, 3, 1}), 11017);
  // A step of 997 days, a prime, tries about 3660 dates spread over varying months and weekdays
  // instead of all 3.65 million.
  for (std::int64_t days = days_since_epoch({1, 1, 1}); days <= days_since_epoch({9999, 12, 31});
       days += 997) {
    const CivilDate date = date_from_days(days).value();
    ASSERT_TRUE(is_valid_date(date)) << days;
    ASSERT_EQ(days_since_epoch(date), days);
  }
}

TEST(CivilDateTest, Weekdays) {
  EXPECT_EQ(weekday_of(d("1970-01-01")), Weekday::Thursday);
  EXPECT_EQ(weekday_of(d("2024-05-15")), Weekday::Wednesday);
  EXPECT_EQ(weekday_of(d("2024-05-19")), Weekday::Sunday);
  // Its day number is negative, where a plain % 7 in C++ would give a negative remainder.
  EXPECT_EQ(weekday_of(d("0001-01-01")), Weekday::Monday);
  EXPECT_EQ(weekday_of(d("9999-12-31")), Weekday::Friday);
  EXPECT_EQ(weekday_name(Weekday::Saturday), "saturday");
}

TEST(CivilDateTest, AddDaysAndMonths) {
  struct Case {
    const char* from;
    std::int64_t days, months;
    const char* want;
  };
  // January 31 plus one month would be February 31, so it becomes the 29th in 2024 and the 28th in
  // 2023. Thirteen months back from January 2024 crosses two year ends, to December 2022.
  const Case cases[] = {
      {"2024-02-28", 1, 0, "2024-02-29"},  {"2023-12-31", 1, 0, "2024-01-01"},
      {"2024-03-01", -1, 0, "2024-02-29"}, {"2024-01-31", 0, 1, "2024-02-29"},
      {"2023-01-31", 0, 1, "2023-02-28"},  {"2024-03-31", 0, -1, "2024-02-29"},
      {"2024-11-15", 0, 3, "2025-02-15"},  {"2024-01-15", 0, -13, "2022-12-15"},
      {"2024-05-31", 0, 12, "2025-05-31"},
  };
  for (const Case& c : cases) {
    // A row moves by months or by days, not both: the days are ignored once months is not 0.
    const auto got = c.months != 0 ? add_months(d(c.from), c.months) : add_days(d(c.from), c.days);
    ASSERT_TRUE(got) << c.from;
    EXPECT_EQ(format_date(*got), c.want) << c.from;
  }
  EXPECT_EQ(format_date(add_years(d("2024-02-29"), 1).value()), "2025-02-28");
}

TEST(CivilDateTest, LeavingTheRangeIsAnError) {
  EXPECT_EQ(add_days(d("9999-12-31"), 1).error().message(), "date out of range");
  EXPECT_FALSE(add_days(d("0001-01-01"), -1));
  // Added to the day number of 2024 this would overflow 64 bits, so it has to be refused without
  // relying on the sum.
  EXPECT_FALSE(add_days(d("2024-01-01"), INT64_MAX));
  EXPECT_FALSE(add_days(d("2024-01-01"), INT64_MIN));
  EXPECT_FALSE(add_months(d("9999-12-01"), 1));
  EXPECT_FALSE(add_months(d("2024-01-01"), INT64_MAX));
  EXPECT_FALSE(add_months(d("2024-01-01"), INT64_MIN));
  EXPECT_FALSE(add_years(d("2024-01-01"), 1'000'000));
  EXPECT_FALSE(add_days(CivilDate{2024, 13, 1}, 1));  // an invalid start is refused too
  EXPECT_FALSE(date_from_days(INT64_MAX));
  EXPECT_FALSE(make_date(2024, 2, 30));
  EXPECT_EQ(make_date(2024, 2, 30).error().message(), "no such date 2024-02-30");
}

}  // namespace
}  // namespace brindo
