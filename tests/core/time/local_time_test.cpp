/*
 * Checks how reminder times are read, as a local wall clock time or as a fixed UTC instant, how
 * both are written, and how they convert into each other. The conversions depend on TZ, which
 * belongs to the whole process, so those tests set a zone first and the fixture restores the old
 * one. Cases around clock changes pin which instant is taken when a local time does not exist or
 * comes twice.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "core/time/date_time.h"
#include "core/time/local_zone.h"
#include "support/fixed_clock.h"

namespace brindo {
namespace {

// Sets TZ for one test and puts the previous value back afterwards.
class ZoneTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so a broken test does not leave its zone to the next one.
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // Makes the C library take up the changed TZ.
    tzset();
  }
  void use_zone(const char* zone) {
    // Neither setenv nor tzset reports an unknown zone name, so the zone's file is looked for
    // first.
    if (!std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone))
      GTEST_SKIP() << "time zone data missing (tzdata): " << zone;
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  // Read while the fixture is constructed, before a test can change TZ. The text is copied because
  // setenv may invalidate the pointer, and the optional keeps an unset TZ apart from an empty one.
  std::optional<std::string> saved_ = [] {
    const char* tz = std::getenv("TZ");
    return tz ? std::optional<std::string>(tz) : std::nullopt;
  }();
};

// std::get throws if the text was read as a local time, so each use also checks which kind the
// parser chose. local() does the same the other way round.
std::int64_t utc(const char* text) {
  return std::get<UtcInstant>(parse_reminder_time(text).value()).ms;
}

LocalDateTime local(const char* text) {
  return std::get<LocalDateTime>(parse_reminder_time(text).value());
}

TEST(ReminderTimeTest, ReadsLocalForms) {
  const LocalDateTime want{{2024, 5, 1}, 9, 30, 0};
  EXPECT_EQ(local("2024-05-01T09:30"), want);
  EXPECT_EQ(local("2024-05-01 09:30"), want);
  EXPECT_EQ(local("2024-05-01T09:30:00"), want);
  EXPECT_EQ(local("2024-05-01T09:30:00.0000000"), want);  // To Do exports write seven digits
  EXPECT_EQ(local("2024-05-01T09:30:45"), (LocalDateTime{{2024, 5, 1}, 9, 30, 45}));
}

TEST(ReminderTimeTest, ReadsInstantsWithAMarkOrOffset) {
  EXPECT_EQ(utc("1970-01-01T00:00:00Z"), 0);
  EXPECT_EQ(utc("1970-01-01T00:00Z"), 0);
  EXPECT_EQ(utc("2024-05-01T09:30:00+02:00"), utc("2024-05-01T07:30:00Z"));
  // An offset is subtracted to reach UTC: 09:30 minus -05:30 is 15:00.
  EXPECT_EQ(utc("2024-05-01T09:30:00-05:30"), utc("2024-05-01T15:00:00Z"));
  // The fraction is part of a second, so .25 is 250 ms and not 25.
  EXPECT_EQ(utc("2024-05-01 07:30:00.25z"), utc("2024-05-01T07:30:00Z") + 250);
}

TEST(ReminderTimeTest, RefusesAnythingElse) {
  // Hour 24 and second 60 are refused, as are ten fraction digits where seven are read above.
  for (const char* bad :
       {"", "2024-05-01", "2024-05-01T9:30", "2024-05-01T24:00", "2024-05-01T09:60",
        "2024-05-01T09:30:60", "2024-02-30T09:30", "2024-05-01T09:30 ", "2024-05-01T09:30+2",
        "2024-05-01T09:30+02:60", "2024-05-01T09:30:00.", "2024-05-01T09:30:00.1234567890",
        "2024-05-01T09:30ZZ", "2024-05-01X09:30", "\xff\xfe"}) {
    EXPECT_FALSE(parse_reminder_time(bad)) << bad;
  }
  EXPECT_EQ(parse_reminder_time("tomorrow").error().message(), "not a reminder time: \"tomorrow\"");
}

TEST(ReminderTimeTest, Rfc3339Writing) {
  EXPECT_EQ(format_rfc3339_utc(0), "1970-01-01T00:00:00Z");
  // Milliseconds are cut off, not rounded up to :06.
  EXPECT_EQ(format_rfc3339_utc(utc("2024-05-01T07:30:05Z") + 999), "2024-05-01T07:30:05Z");
  // Before 1970 the second is rounded down; cutting towards zero would give midnight.
  EXPECT_EQ(format_rfc3339_utc(-1), "1969-12-31T23:59:59Z");
  // Writing clamps to the years 1 to 9999, whereas utc_ms_to_local reports an error for the same
  // value.
  EXPECT_EQ(format_rfc3339_utc(INT64_MAX), "9999-12-31T23:59:59Z");
  EXPECT_EQ(format_rfc3339_utc(INT64_MIN), "0001-01-01T00:00:00Z");
  EXPECT_EQ(format_reminder_time({{2024, 5, 1}, 9, 5, 59}), "2024-05-01T09:05");
  EXPECT_EQ(format_date_time({{2024, 5, 1}, 9, 5, 59}), "2024-05-01 09:05:59");
  EXPECT_EQ(format_date_time({{2024, 5, 1}, 9, 5, 59}, '.'), "2024-05-01 09.05.59");
}

TEST_F(ZoneTest, BerlinSummerTimeGapAndOverlap) {
  use_zone("Europe/Berlin");
  struct Case {
    const char* local;
    const char* instant;
  };
  // In the gap, 02:30 less the winter hour is 01:30Z, while 03:00 less two summer hours is 01:00Z.
  // So a later wall clock time can be an earlier instant here, and order is not kept across the
  // gap.
  const Case cases[] = {
      {"2024-01-15T12:00", "2024-01-15T11:00:00Z"},  // winter, +01:00
      {"2024-07-15T12:00", "2024-07-15T10:00:00Z"},  // summer, +02:00
      // 31 March 2024: 02:00 -> 03:00. A time in the gap is read with the winter offset.
      {"2024-03-31T01:59", "2024-03-31T00:59:00Z"},
      {"2024-03-31T02:30", "2024-03-31T01:30:00Z"},
      {"2024-03-31T03:00", "2024-03-31T01:00:00Z"},
      // 27 October 2024: 03:00 -> 02:00. A time in the overlap is the earlier instant.
      {"2024-10-27T02:30", "2024-10-27T00:30:00Z"},
      {"2024-10-27T03:00", "2024-10-27T02:00:00Z"},
  };
  for (const Case& c : cases) {
    const auto ms = reminder_instant_ms(parse_reminder_time(c.local).value());
    ASSERT_TRUE(ms) << c.local;
    EXPECT_EQ(format_rfc3339_utc(*ms), c.instant) << c.local;
  }
  // The gap time lands on the wall clock one hour later.
  EXPECT_EQ(utc_ms_to_local(local_to_utc_ms(local("2024-03-31T02:30")).value()).value(),
            local("2024-03-31T03:30"));
  // Seconds east of UTC are positive: two hours.
  EXPECT_EQ(local_offset_seconds(utc("2024-07-15T10:00:00Z")).value(), 7200);
}

TEST_F(ZoneTest, NewYorkConversionsAndOffsetInstantsIgnoreTheZone) {
  use_zone("America/New_York");
  // EST is five hours behind UTC, so 02:30 becomes 07:30Z.
  EXPECT_EQ(format_rfc3339_utc(local_to_utc_ms(local("2024-03-10T02:30")).value()),
            "2024-03-10T07:30:00Z");  // gap, read with EST
  // EDT is four hours behind, giving 05:30Z; the second 01:30 of that night, in EST, would be
  // 06:30Z.
  EXPECT_EQ(format_rfc3339_utc(local_to_utc_ms(local("2024-11-03T01:30")).value()),
            "2024-11-03T05:30:00Z");  // overlap, the EDT instant
  EXPECT_EQ(reminder_instant_ms(parse_reminder_time("2024-05-01T09:30:00+02:00").value()).value(),
            utc("2024-05-01T07:30:00Z"));
  // Four hours back from 03:30Z crosses midnight, so the date changes as well.
  EXPECT_EQ(utc_ms_to_local(utc("2024-05-01T03:30:00Z")).value(), local("2024-04-30T23:30"));
  EXPECT_EQ(reminder_local_time(parse_reminder_time("2024-05-01T09:30:00+02:00").value()).value(),
            local("2024-05-01T03:30"));
  EXPECT_EQ(reminder_local_time(parse_reminder_time("2024-05-01 09:30").value()).value(),
            local("2024-05-01T09:30"));
}

TEST_F(ZoneTest, TodayFollowsTheLocalZone) {
  use_zone("Europe/Berlin");
  // This instant is 00:30 on January 1 in Berlin but 18:30 on December 31 in New York.
  testing::FixedClock clock(utc("2024-12-31T23:30:00Z"));
  EXPECT_EQ(local_today_text(clock), "2025-01-01");
  // A second switch is fine: TearDown restores the value saved at construction, not the zone set
  // before this one.
  use_zone("America/New_York");
  EXPECT_EQ(local_today_text(clock), "2024-12-31");
  clock.set(INT64_MAX);  // no crash, a clamped date
  EXPECT_TRUE(is_valid_date(local_today(clock)));
}

TEST_F(ZoneTest, OutOfRangeInstantsAreErrors) {
  use_zone("UTC");
  EXPECT_FALSE(utc_ms_to_local(INT64_MAX));
  EXPECT_FALSE(utc_ms_to_local(INT64_MIN));
  // Built directly, since the parser would not let month 13 through; the conversion has to check
  // the date itself.
  EXPECT_FALSE(local_to_utc_ms({{2024, 13, 1}, 0, 0, 0}));
  // The first and last minutes of the range still convert.
  EXPECT_TRUE(local_to_utc_ms(local("9999-12-31T23:59")));
  EXPECT_TRUE(local_to_utc_ms(local("0001-01-01T00:00")));
}

}  // namespace
}  // namespace brindo
