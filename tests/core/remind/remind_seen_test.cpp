/*
 * Checks that the remind-seen instant is stored as UTC text and comes back as the same instant.
 * Writing takes a file path and reading takes an open store, so each round trip goes through the
 * database itself.
 */
#include "core/remind/remind_seen.h"

#include <gtest/gtest.h>

#include "reminder_fixture.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

using RemindSeenTest = testing::ReminderTest;

TEST_F(RemindSeenTest, WrittenOnItsOwnConnectionAndReadBack) {
  EXPECT_EQ(read_remind_seen(db()).value(), std::nullopt);

  ASSERT_OK(write_remind_seen(store_.path(), UtcInstant{1772694489250}));
  EXPECT_EQ(meta_get(db(), "remind_seen").value(), "2026-03-05T07:08:09.250+00:00");
  EXPECT_EQ(read_remind_seen(db()).value(), UtcInstant{1772694489250});

  ASSERT_OK(write_remind_seen(store_.path(), UtcInstant{1772694490000}));
  EXPECT_EQ(meta_get(db(), "remind_seen").value(), "2026-03-05T07:08:10+00:00");
}

TEST_F(RemindSeenTest, UnreadableTextReadsAsNone) {
  // None of these names an instant: the last two lack an offset, and no local zone is assumed
  // although the fixture sets one.
  for (const char* text : {"yesterday", "2026-03-05T07:08:09", "2026-03-05"}) {
    ASSERT_OK(meta_set(db(), "remind_seen", std::string(text)));
    EXPECT_EQ(read_remind_seen(db()).value(), std::nullopt) << text;
  }
  ASSERT_OK(meta_set(db(), "remind_seen", std::string("2026-03-05T07:08:09Z")));
  EXPECT_EQ(read_remind_seen(db()).value(), UtcInstant{1772694489000});
}

TEST_F(RemindSeenTest, WriteFailureIsReported) {
  // The folder "missing" does not exist, so no database can be opened there.
  EXPECT_FALSE(write_remind_seen(store_.dir() / "missing" / "brindo.db", UtcInstant{0}));
}

}  // namespace
}  // namespace brindo
