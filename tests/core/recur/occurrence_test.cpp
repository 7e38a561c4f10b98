/*
 * Checks how repeat rules are turned into dates. Rules are written as JSON and dates as text, both
 * parsed by small helpers, and most results are compared as text again. next_occurrence must give
 * a date strictly after the one passed in, or an error. first_occurrence_from may return the
 * starting date itself and has no error to report, so rules it cannot apply fall back to that
 * date. The last test covers the weekday and month functions on their own.
 */
#include "core/recur/occurrence.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace brindo {
namespace {

// Takes the value without checking, as rule() does, so texts in the tables must be readable; a
// refusal is tested only for what happens after parsing.
CivilDate d(const char* text) { return parse_date(text).value(); }

Recurrence rule(const char* json) { return parse_recurrence_json(json).value(); }

// Folds a date or an error into one string, so a table row can expect either in the same column.
std::string next(const char* json, const char* from) {
  const auto got = next_occurrence(rule(json), d(from));
  return got ? format_date(*got) : "error: " + got.error().message();
}

struct NextCase {
  const char* rule;
  const char* from;
  const char* want;  // a date, or "error: " and the message
};

// Uses a non-fatal check so that later rows still run after a mismatch. The rule and start date
// are printed because the reported source position is the same for each row.
void expect_next(std::initializer_list<NextCase> cases) {
  for (const NextCase& c : cases)
    EXPECT_EQ(next(c.rule, c.from), c.want) << c.rule << " from " << c.from;
}

// An interval of 0 counts as 1. Three days from 2024-02-27 pass the leap day and land on March 1.
TEST(NextOccurrenceTest, Daily) {
  expect_next({{R"({"kind":"daily","interval":1})", "2024-02-28", "2024-02-29"},
               {R"({"kind":"daily","interval":0})", "2024-12-31", "2025-01-01"},
               {R"({"kind":"daily","interval":3})", "2024-02-27", "2024-03-01"}});
}

// A listed day later in the same week comes first; after that the interval counts weeks. With
// Tuesday and Friday every 2 weeks, Friday 2024-05-17 has none left, so the answer is Tuesday
// 2024-05-28, not the 21st. Without days the date moves by whole weeks. Full names match in either
// case, but one unknown name fails the rule even after a valid one.
TEST(NextOccurrenceTest, Weekly) {
  expect_next(
      {{R"({"kind":"weekly","interval":1,"daysOfWeek":["monday","thursday"]})", "2024-05-15",
        "2024-05-16"},
       {R"({"kind":"weekly","interval":1,"daysOfWeek":["monday","thursday"]})", "2024-05-16",
        "2024-05-20"},
       {R"({"kind":"weekly","interval":2,"daysOfWeek":["monday"]})", "2024-05-13", "2024-05-27"},
       {R"({"kind":"weekly","interval":1,"daysOfWeek":["sunday"]})", "2024-05-18", "2024-05-19"},
       {R"({"kind":"weekly","interval":1})", "2024-05-15", "2024-05-22"},
       {R"({"kind":"weekly","interval":0,"daysOfWeek":["monday"]})", "2024-05-13", "2024-05-20"},
       // Order of the list does not matter, repeats stay harmless.
       {R"({"kind":"weekly","interval":2,"daysOfWeek":["friday","tuesday","tuesday"]})",
        "2024-05-17", "2024-05-28"},
       {R"({"kind":"weekly","interval":1,"daysOfWeek":["MONDAY"]})", "2024-05-15", "2024-05-20"},
       {R"({"kind":"weekly","interval":1,"daysOfWeek":["monday","Mon"]})", "2024-05-15",
        "error: bad weekday Mon"},
       {R"({"kind":"weekly","interval":1,"daysOfWeek":["lundi\u00e9"]})", "2024-05-15",
        "error: bad weekday lundi\xC3\xA9"}});
}

// Months are added first, then the day is cut to the month's length. With dayOfMonth 31, February
// gives the 29th and March is back at the 31st; without it the day comes from the start date, so
// March stays at the 29th. The step is taken even if this month's day is still ahead: April 10
// with day 40 gives May 31. A relative rule defaults to the first Monday, and its weekday is
// checked before its index.
TEST(NextOccurrenceTest, Monthly) {
  expect_next(
      {{R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":31})", "2024-01-31", "2024-02-29"},
       {R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":31})", "2024-02-29", "2024-03-31"},
       {R"({"kind":"absoluteMonthly","interval":1})", "2024-01-31", "2024-02-29"},
       {R"({"kind":"absoluteMonthly","interval":1})", "2024-02-29", "2024-03-29"},
       {R"({"kind":"absoluteMonthly","interval":3,"dayOfMonth":15})", "2024-11-15", "2025-02-15"},
       {R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":40})", "2024-04-10", "2024-05-31"},
       {R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":40})", "2024-05-10", "2024-06-30"},
       {R"({"kind":"absoluteMonthly","interval":12,"dayOfMonth":29})", "2023-02-28", "2024-02-29"},
       {R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["friday"],"index":"last"})",
        "2024-03-29", "2024-04-26"},
       {R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["tuesday"],"index":"second"})",
        "2024-05-14", "2024-06-11"},
       {R"({"kind":"relativeMonthly","interval":1})", "2024-05-20", "2024-06-03"},
       {R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["sunday"],"index":"fourth"})",
        "2024-01-01", "2024-02-25"},
       {R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["thursday"],"index":"last"})",
        "2024-01-31", "2024-02-29"},
       // Only the first listed day counts.
       {R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["monday","friday"],"index":"first"})",
        "2024-05-31", "2024-06-03"},
       {R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["friday"],"index":"Last"})",
        "2024-03-29", "error: bad index Last"},
       {R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["fri"],"index":"Last"})",
        "2024-03-29", "error: bad weekday fri"}});
}

// Fields left out are taken from the start date: its month, and for absolute rules its day.
// February 29 is cut to the 28th in 2025 but kept in 2028. The month is checked even when the day
// is out of range too, and the message prints it unsigned.
TEST(NextOccurrenceTest, Yearly) {
  expect_next(
      {{R"({"kind":"absoluteYearly","interval":1,"dayOfMonth":29,"month":2})", "2024-02-29",
        "2025-02-28"},
       {R"({"kind":"absoluteYearly","interval":4,"dayOfMonth":29,"month":2})", "2024-02-29",
        "2028-02-29"},
       {R"({"kind":"absoluteYearly","interval":1})", "2024-03-20", "2025-03-20"},
       {R"({"kind":"relativeYearly","interval":1,"daysOfWeek":["thursday"],"index":"fourth","month":11})",
        "2024-11-28", "2025-11-27"},
       {R"({"kind":"relativeYearly","interval":1,"daysOfWeek":["monday"],"index":"last"})",
        "2024-05-27", "2025-05-26"},
       {R"({"kind":"absoluteYearly","interval":1,"dayOfMonth":40,"month":13})", "2024-05-27",
        "error: bad month 13"},
       {R"({"kind":"relativeYearly","interval":1,"month":4294967295})", "2024-05-27",
        "error: bad month 4294967295"}});
}

// The largest 32-bit interval must be reported as out of range, not wrap round to an ordinary
// date. The limit is exact: 2024 + 7975 is year 9999 and works, while 7976 gives year 10000 and
// fails.
TEST(NextOccurrenceTest, EndOfRange) {
  expect_next(
      {{R"({"kind":"daily","interval":4294967295})", "2024-05-27", "error: date out of range"},
       {R"({"kind":"weekly","interval":4294967295})", "2024-05-27", "error: date out of range"},
       {R"({"kind":"absoluteMonthly","interval":4294967295})", "2024-05-27",
        "error: date out of range"},
       {R"({"kind":"relativeMonthly","interval":4294967295})", "2024-05-27",
        "error: date out of range"},
       {R"({"kind":"absoluteYearly","interval":4294967295})", "2024-05-27",
        "error: date out of range"},
       {R"({"kind":"relativeYearly","interval":7976})", "2024-05-27", "error: date out of range"},
       {R"({"kind":"daily","interval":1})", "9999-12-31", "error: date out of range"},
       {R"({"kind":"weekly","interval":1,"daysOfWeek":["saturday"]})", "9999-12-30",
        "error: date out of range"},
       {R"({"kind":"absoluteYearly","interval":7975})", "2024-05-27", "9999-05-27"}});
}

// Feeds each result back in as the next start. With interval 0 a rule could return the same date
// and a caller looping on it would never advance, so each step must be strictly later.
TEST(OccurrenceTest, EveryResultIsLater) {
  const char* rules[] = {
      R"({"kind":"weekly","interval":0,"daysOfWeek":["sunday","wednesday","saturday"]})",
      R"({"kind":"absoluteMonthly","interval":0,"dayOfMonth":1})",
      R"({"kind":"relativeMonthly","interval":0,"daysOfWeek":["sunday"],"index":"first"})",
      R"({"kind":"relativeYearly","interval":0,"daysOfWeek":["friday"],"index":"last","month":2})",
  };
  for (const char* json : rules) {
    CivilDate date = d("2023-12-25");
    for (int i = 0; i < 60; ++i) {
      const CivilDate later = next_occurrence(rule(json), date).value();
      ASSERT_GT(later, date) << json << " from " << format_date(date);
      date = later;
    }
  }
}

// The start date counts if it fits, and the interval plays no part: every 5 days from May 13 gives
// May 13. Unlike next_occurrence, unknown weekday names are skipped and all listed days count, so
// the second Monday or Friday of May 2024 is Friday the 10th. An unknown index acts as "first".
// Month 13, no usable weekday, or no match before the end of year 9999 gives back the start date.
TEST(OccurrenceTest, FirstOccurrenceFrom) {
  struct Case {
    const char* rule;
    const char* from;
    const char* want;
  };
  const Case cases[] = {
      {R"({"kind":"daily","interval":5})", "2024-05-13", "2024-05-13"},
      {R"({"kind":"weekly","interval":3,"daysOfWeek":["monday"]})", "2024-05-13", "2024-05-13"},
      {R"({"kind":"weekly","interval":1,"daysOfWeek":["Mon","friday"]})", "2024-05-13",
       "2024-05-17"},
      {R"({"kind":"weekly","interval":1})", "2024-05-15", "2024-05-15"},
      {R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":31})", "2024-04-10", "2024-04-30"},
      {R"({"kind":"absoluteMonthly","interval":1})", "2024-04-10", "2024-04-10"},
      {R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["friday"],"index":"last"})",
       "2024-05-01", "2024-05-31"},
      {R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["friday"]})", "2024-05-01",
       "2024-05-03"},
      {R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["friday"],"index":"Last"})",
       "2024-05-01", "2024-05-03"},
      {R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["monday","friday"],"index":"second"})",
       "2024-05-01", "2024-05-10"},
      {R"({"kind":"absoluteYearly","interval":1,"dayOfMonth":20})", "2024-03-20", "2024-03-20"},
      {R"({"kind":"absoluteYearly","interval":1,"dayOfMonth":29,"month":2})", "2024-03-01",
       "2025-02-28"},
      {R"({"kind":"relativeYearly","interval":1,"daysOfWeek":["thursday"],"index":"fourth","month":11})",
       "2024-12-01", "2025-11-27"},
      {R"({"kind":"absoluteYearly","interval":1,"dayOfMonth":1,"month":13})", "2024-03-01",
       "2024-03-01"},
      {R"({"kind":"weekly","interval":1,"daysOfWeek":["noday"]})", "2024-03-01", "2024-03-01"},
      {R"({"kind":"weekly","interval":1,"daysOfWeek":["monday"]})", "9999-12-29", "9999-12-29"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(format_date(first_occurrence_from(rule(c.rule), d(c.from))), c.want)
        << c.rule << " from " << c.from;
}

TEST(OccurrenceTest, Helpers) {
  EXPECT_EQ(parse_weekday("Saturday").value(), Weekday::Saturday);
  EXPECT_EQ(parse_weekday("sat").error().message(), "bad weekday sat");
  EXPECT_EQ(parse_weekday("").error().message(), "bad weekday ");
  // Days are pulled into the month from both sides, 31 to 28 and 0 to 1, whereas a month or year
  // outside the range is an error.
  EXPECT_EQ(date_in_month(2023, 2, 31).value(), (CivilDate{2023, 2, 28}));
  EXPECT_EQ(date_in_month(2023, 2, 0).value(), (CivilDate{2023, 2, 1}));
  EXPECT_EQ(date_in_month(2023, 13, 1).error().message(), "bad month 13");
  EXPECT_FALSE(date_in_month(10000, 1, 1));
  EXPECT_FALSE(date_in_month(-5, 1, 1));
  EXPECT_EQ(nth_weekday_in_month(2024, 5, Weekday::Friday, "last").value(),
            (CivilDate{2024, 5, 31}));
  EXPECT_EQ(nth_weekday_in_month(2024, 5, Weekday::Wednesday, "first").value(),
            (CivilDate{2024, 5, 1}));
  EXPECT_EQ(nth_weekday_in_month(2024, 5, Weekday::Friday, "fifth").error().message(),
            "bad index fifth");
  EXPECT_FALSE(nth_weekday_in_month(9999, 13, Weekday::Friday, "last"));
  EXPECT_TRUE(day_of_month_matches(31, d("2024-04-30")));
  // Day 0 stands for the 1st, as in date_in_month, so it must not match the 30th; day 31 does,
  // because April ends there.
  EXPECT_FALSE(day_of_month_matches(0, d("2024-04-30")));
  // A date is the last of its weekday when a week later is another month: May 25 leads to June 1,
  // but May 24 leads to May 31.
  EXPECT_TRUE(index_matches(rule(R"({"kind":"relativeMonthly","interval":1,"index":"last"})"),
                            d("2024-05-25")));
  EXPECT_FALSE(index_matches(rule(R"({"kind":"relativeMonthly","interval":1,"index":"last"})"),
                             d("2024-05-24")));
  // A week after this date lies beyond the supported range, which must still count as leaving the
  // month.
  EXPECT_TRUE(index_matches(rule(R"({"kind":"relativeMonthly","interval":1,"index":"last"})"),
                            d("9999-12-28")));
}

}  // namespace
}  // namespace brindo
