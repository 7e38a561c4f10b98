/*
 * These tests cover reading Microsoft To Do task records: turning a date-time object into stored
 * text, choosing the calendar day of a due date, ordering records by completion, and treating a
 * JSON value as a list. Due dates depend on the local time zone, so those tests set TZ through
 * ScopedEnv first.
 */
#include "imports/task_record.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "imports/import_test_store.h"
#include "support/scoped_env.h"

namespace brindo {
namespace {

using testing::record;
using testing::ScopedEnv;

struct DateCase {
  const char* date_time;  // the whole date-time object, JSON
  const char* expected;   // nullptr: absent
};

// The first nineteen characters reach to the seconds, dropping the fraction. Z is added when the
// zone is UTC in either case, even to a bare date. Other zones leave the text unmarked, and an
// empty or non-string dateTime gives no value.
TEST(MsTodoDateTime, KeepsNineteenCharactersAndMarksUtc) {
  const DateCase cases[] = {
      {R"({"dateTime":"2024-03-10T07:30:00.0000000","timeZone":"UTC"})", "2024-03-10T07:30:00Z"},
      {R"({"dateTime":"2024-03-10T07:30:00.0000000","timeZone":"utc"})", "2024-03-10T07:30:00Z"},
      {R"({"dateTime":"2024-03-10T07:30:00.0000000","timeZone":"W. Europe Standard Time"})",
       "2024-03-10T07:30:00"},
      {R"({"dateTime":"2024-03-10T07:30:00"})", "2024-03-10T07:30:00"},
      {R"({"dateTime":"2024-03-10","timeZone":"UTC"})", "2024-03-10Z"},
      {R"({"dateTime":"","timeZone":"UTC"})", nullptr},
      {R"({"dateTime":5,"timeZone":"UTC"})", nullptr},
      {R"("2024-03-10T07:30:00")", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = mstodo_date_time(record(c.date_time));
    EXPECT_EQ(got, c.expected ? std::optional<std::string>(c.expected) : std::nullopt)
        << c.date_time;
  }
}

// From 12:00 on the day moves forward, across a year's end too: 2024-12-31T23:00 gives 2025-01-01.
// Where the hour cannot be read ("+1") or the date does not exist (month 13), the date part is
// returned unchanged.
TEST(MsTodoDueDate, AnAfternoonUtcHourMeansTheNextDay) {
  ScopedEnv tz("TZ", "Europe/Berlin");
  const DateCase cases[] = {
      {R"({"dateTime":"2024-03-10T22:00:00.0000000","timeZone":"UTC"})", "2024-03-11"},
      {R"({"dateTime":"2024-03-10T00:00:00.0000000","timeZone":"UTC"})", "2024-03-10"},
      {R"({"dateTime":"2024-03-10T11:59:59"})", "2024-03-10"},
      {R"({"dateTime":"2024-03-10T12:00:00"})", "2024-03-11"},
      {R"({"dateTime":"2024-12-31T23:00:00"})", "2025-01-01"},
      {R"({"dateTime":"2024-03-10"})", "2024-03-10"},
      {R"({"dateTime":"2024-03-10T+1:00"})", "2024-03-10"},
      {R"({"dateTime":"2024-13-10T22:00:00"})", "2024-13-10"},
      {R"({"dateTime":""})", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = mstodo_due_date(record(c.date_time));
    EXPECT_EQ(got, c.expected ? std::optional<std::string>(c.expected) : std::nullopt)
        << c.date_time;
  }
}

// Local midnight of 11 March in Auckland (summer time, UTC+13) is 11:00 UTC on 10 March.
TEST(MsTodoDueDate, ZonesTwelveHoursEastTakeTheLocalDate) {
  // Hour 11 is below the noon limit, so only the local zone can move this one to 11 March.
  const Json midnight_nz = record(R"({"dateTime":"2024-03-10T11:00:00.0000000","timeZone":"UTC"})");
  const Json midnight_berlin =
      record(R"({"dateTime":"2024-03-10T23:00:00.0000000","timeZone":"UTC"})");
  const Json google_day = record(R"({"dateTime":"2024-03-10T00:00:00","timeZone":"UTC"})");
  {
    ScopedEnv tz("TZ", "Pacific/Auckland");
    EXPECT_EQ(mstodo_due_date(midnight_nz), "2024-03-11");
    // Midnight UTC is 13:00 on the same day in Auckland, so a date stored as UTC midnight keeps
    // its day there too.
    EXPECT_EQ(mstodo_due_date(google_day), "2024-03-10");
  }
  {
    ScopedEnv tz("TZ", "Europe/Berlin");
    EXPECT_EQ(mstodo_due_date(midnight_nz), "2024-03-10");
    EXPECT_EQ(mstodo_due_date(midnight_berlin), "2024-03-11");
    EXPECT_EQ(mstodo_due_date(google_day), "2024-03-10");
  }
}

// "done-no-time" comes before "open" though it is given later, so completion_order itself ranks
// the two records without a time. An open record that has a completion time is sorted by that
// time.
TEST(CompletionOrder, OpenWithoutTimeFirstThenByCompletionTime) {
  const std::vector<Json> given = {
      record(
          R"({"id":"late","status":"completed","completedDateTime":{"dateTime":"2024-02-01T00:00:00"}})"),
      record(R"({"id":"open"})"),
      record(
          R"({"id":"early","status":"completed","completedDateTime":{"dateTime":"2024-01-01T00:00:00"}})"),
      record(R"({"id":"done-no-time","status":"completed"})"),
      record(R"({"id":"open-same","completedDateTime":{"dateTime":"2024-01-01T00:00:00"}})"),
  };
  std::vector<Json> sorted = given;
  // The stable sort keeps the given order of records that completion_order treats as equal.
  std::ranges::stable_sort(sorted, completion_order);
  std::vector<std::string> ids;
  for (const auto& r : sorted) ids.push_back(r["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"done-no-time", "open", "early", "open-same", "late"}));
}

TEST(ValueAsList, NullArrayAndSingleValues) {
  EXPECT_TRUE(value_as_list(Json()).empty());
  EXPECT_EQ(value_as_list(record("[1,2]")).size(), 2u);
  // An object becomes one element; its members are not spread into the list.
  EXPECT_EQ(value_as_list(record(R"({"a":1})")), std::vector<Json>{record(R"({"a":1})")});
  EXPECT_EQ(value_as_list(Json("x")), std::vector<Json>{Json("x")});
}

}  // namespace
}  // namespace brindo
