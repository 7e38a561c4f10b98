/*
 * Checks how stored reminder text becomes an instant and how an instant is printed as check-time
 * text. Text without an offset is read as Berlin time, which the fixture sets through TZ; text
 * with an offset stands on its own. The reading cases compare printed text, so they depend on
 * format_check_time(), which has a test of its own.
 */
#include "core/remind/reminder_time.h"

#include <gtest/gtest.h>

#include "reminder_fixture.h"

namespace brindo {
namespace {

using ReminderTimeTest = testing::ReminderTest;

// The instant as check-time text, or "none".
std::string shown(std::optional<UtcInstant> at) {
  return at ? format_check_time(*at).value() : "none";
}

TEST_F(ReminderTimeTest, ReadsStoredReminderTimes) {
  struct Case {
    const char* text;
    const char* instant;
  };
  // Which separator passes depends on the form: a space is fine with minutes alone or with an
  // offset, but 2025-03-01 09:00:00 without an offset gives none. A small t passes in the full
  // form with a mark and fails in the local one.
  const Case cases[] = {
      // Local times, Berlin winter time (UTC+1).
      {"2025-03-01T09:00", "2025-03-01T08:00:00+00:00"},
      {"2025-03-01 09:00", "2025-03-01T08:00:00+00:00"},
      {"2025-03-01T09:00:30", "2025-03-01T08:00:30+00:00"},
      {" 2025-03-01T09:00\n", "2025-03-01T08:00:00+00:00"},
      // Summer time (UTC+2).
      {"2025-07-01T09:00", "2025-07-01T07:00:00+00:00"},
      // RFC 3339 with a mark.
      {"2025-03-01T08:00:00Z", "2025-03-01T08:00:00+00:00"},
      {"2025-03-01 09:00:00+01:00", "2025-03-01T08:00:00+00:00"},
      {"2025-03-01t08:00:00.25z", "2025-03-01T08:00:00.250+00:00"},
      {"2025-03-01T03:00:00-05:00", "2025-03-01T08:00:00+00:00"},
      // Never due.
      {"2025-03-01 09:00:00", "none"},
      {"2025-03-01", "none"},
      {"2025-03-01t09:00", "none"},
      {"2025-03-01T09:00:00.5", "none"},
      {"2025-03-01T09:00Z", "none"},
      {"2025-02-30T09:00", "none"},
      {"2025-03-01T24:00", "none"},
      {"09:00", "none"},
      {"", "none"},
      {"soon", "none"},
      {"2025-03-01T09:00 extra", "none"},
      // Clocks go forward at 02:00: 02:30 does not exist.
      {"2025-03-30T02:30", "none"},
      {"2025-03-30T03:00", "2025-03-30T01:00:00+00:00"},
      // Clocks go back at 03:00: 02:30 happens twice, the first time counts.
      {"2025-10-26T02:30", "2025-10-26T00:30:00+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(reminder_instant(c.text)), c.instant) << c.text;
  EXPECT_EQ(shown(reminder_instant("2025-03-01T09:00\xFF")), "none");
}

TEST(FormatCheckTime, FractionOnlyWhenNotAWholeSecond) {
  EXPECT_EQ(format_check_time(UtcInstant{1772694489000}).value(), "2026-03-05T07:08:09+00:00");
  EXPECT_EQ(format_check_time(UtcInstant{1772694489007}).value(), "2026-03-05T07:08:09.007+00:00");
  // One millisecond before the epoch rounds down to second -1 with 999 ms left over, not to second
  // 0 with a negative fraction.
  EXPECT_EQ(format_check_time(UtcInstant{-1}).value(), "1969-12-31T23:59:59.999+00:00");
  EXPECT_EQ(parse_rfc3339_instant("2026-03-05T07:08:09.007+00:00"), UtcInstant{1772694489007});
  EXPECT_EQ(parse_rfc3339_instant("2026-03-05T07:08:09"), std::nullopt);
}

}  // namespace
}  // namespace brindo
