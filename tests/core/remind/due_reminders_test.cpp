/*
 * Checks which task reminders fall due between two instants, how one is marked as seen, and
 * whether one is still worth showing. Pending is decided by comparing texts: marking copies
 * reminder_at into reminder_seen, and a reminder stays quiet as long as the two match. Editing the
 * time therefore makes it pending again with no reset of the mark. The tests write tasks through
 * the fixture and then query the same store.
 */
#include "core/remind/due_reminders.h"

#include <gtest/gtest.h>

#include "reminder_fixture.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

class DueRemindersTest : public testing::ReminderTest {
 protected:
  // Titles of the due reminders, in order.
  std::vector<std::string> due(UtcInstant since, UtcInstant now) {
    // A failed query is reported here and then yields an empty list, so the caller's comparison
    // still runs.
    auto list = due_reminders(db(), since, now);
    EXPECT_TRUE(list) << list.error().full();
    std::vector<std::string> titles;
    for (const auto& r : list.value_or(std::vector<DueReminder>{})) titles.push_back(r.title);
    return titles;
  }
};

// The window is open at since and closed at now. When one check's now serves as the next check's
// since, a reminder exactly on the boundary is listed once, by the earlier check.
TEST_F(DueRemindersTest, WindowExcludesSinceAndIncludesNow) {
  const UtcInstant since = local(2025, 3, 1, 9, 0);
  const UtcInstant now = local(2025, 3, 1, 9, 20);
  task({{"title", "at since"}, {"reminder_at", "2025-03-01T09:00"}});
  task({{"title", "just after"}, {"reminder_at", "2025-03-01T09:00:01"}});
  task({{"title", "at now"}, {"reminder_at", "2025-03-01T09:20"}});
  task({{"title", "after now"}, {"reminder_at", "2025-03-01T09:20:01"}});

  EXPECT_EQ(due(since, now), (std::vector<std::string>{"just after", "at now"}));
  auto list = due_reminders(db(), since, now).value();
  EXPECT_EQ(list[1].at, now);
  EXPECT_EQ(
      list[1].id,
      db().conn.query_value<std::string>("SELECT id FROM tasks WHERE title = 'at now'").value());
}

// The order follows instants, not text. The fixture's local time is one hour ahead of UTC here, so
// 09:05 local, 08:05Z and 10:05+02:00 are the same moment; sorted as text, "tie offset" would land
// after "late". The three ties come out in the order they were created.
TEST_F(DueRemindersTest, EarliestFirstAndTiesInQueryOrder) {
  task({{"title", "late"}, {"reminder_at", "2025-03-01T09:10"}});
  task({{"title", "tie local"}, {"reminder_at", "2025-03-01T09:05"}});
  task({{"title", "tie utc"}, {"reminder_at", "2025-03-01T08:05:00Z"}});
  task({{"title", "early"}, {"reminder_at", "2025-03-01 09:01"}});
  task({{"title", "tie offset"}, {"reminder_at", "2025-03-01T10:05:00+02:00"}});

  EXPECT_EQ(due(local(2025, 3, 1, 9, 0), local(2025, 3, 1, 10, 0)),
            (std::vector<std::string>{"early", "tie local", "tie utc", "tie offset", "late"}));
}

TEST_F(DueRemindersTest, OnlyPendingReadableRemindersOfOpenTasks) {
  const std::string at = "2025-03-01T09:10";
  task({{"title", "due"}, {"reminder_at", at}});
  task({{"title", "seen"}, {"reminder_at", at}, {"reminder_seen", at}});
  // The mark holds another text than reminder_at, so this one is still pending.
  task(
      {{"title", "seen earlier text"}, {"reminder_at", at}, {"reminder_seen", "2025-03-01T09:05"}});
  task({{"title", "done"}, {"reminder_at", at}, {"status", "done"}});
  task({{"title", "dropped"}, {"reminder_at", at}, {"status", "dropped"}});
  const auto deleted = task({{"title", "deleted"}, {"reminder_at", at}});
  set(deleted, {{"deleted", 1}});
  // None of the next three gives an instant: an empty text, a date without a time and a number.
  // They are left out without failing the query.
  task({{"title", "blank"}, {"reminder_at", ""}});
  task({{"title", "bare date"}, {"reminder_at", "2025-03-01"}});
  task({{"title", "a number"}, {"reminder_at", 20250301}});
  task({{"title", "no reminder"}});

  EXPECT_EQ(due(local(2025, 3, 1, 9, 0), local(2025, 3, 1, 10, 0)),
            (std::vector<std::string>{"due", "seen earlier text"}));
}

TEST_F(DueRemindersTest, SeenMarkAndANewTimeMakePendingAgain) {
  const auto id = task({{"title", "Stretch"}, {"reminder_at", "2025-03-01T09:10"}});
  const UtcInstant since = local(2025, 3, 1, 9, 0), now = local(2025, 3, 1, 10, 0);

  const auto before = txn_count();
  ASSERT_OK(mark_reminder_seen(db(), id));
  EXPECT_EQ(txn_count(), before + 1);
  EXPECT_EQ(last_txn(), "Reminder seen quiet");
  EXPECT_TRUE(due(since, now).empty());

  set(id, {{"reminder_at", "2025-03-01T09:15"}});
  // The mark still holds the 09:10 text, which no longer equals the new 09:15, so the reminder is
  // back.
  EXPECT_EQ(due(since, now), (std::vector<std::string>{"Stretch"}));
}

// The copy keeps the surrounding spaces, so it equals reminder_at exactly.
TEST_F(DueRemindersTest, MarkSeenCopiesTheUntrimmedTextOrDoesNothing) {
  const auto padded = task({{"title", "padded"}, {"reminder_at", " 2025-03-01T09:10 "}});
  ASSERT_OK(mark_reminder_seen(db(), padded));
  EXPECT_EQ(field(padded, "reminder_seen"), Json(" 2025-03-01T09:10 "));

  const auto none = task({{"title", "none"}});
  const auto blank = task({{"title", "blank"}, {"reminder_at", " \t "}});
  const auto before = txn_count();
  // No reminder, a blank one and an unknown id all count as success, and the unchanged count below
  // shows that no transaction was opened for them.
  for (const std::string& id : {none, blank, std::string("no-such-task")}) {
    EXPECT_TRUE(mark_reminder_seen(db(), id)) << id;
  }
  EXPECT_EQ(txn_count(), before);
  EXPECT_EQ(field(blank, "reminder_seen"), Json(nullptr));
}

TEST_F(DueRemindersTest, StillDue) {
  const UtcInstant now = local(2025, 3, 1, 9, 0);
  struct Case {
    const char* title;
    FieldValues fields;
    bool check_seen;
    bool expected;
  };
  // A reminder may lie up to 60 seconds ahead of now, the limit included, and any distance behind
  // it as far as the cases go: one a month old is still due. Turning check_seen off skips the
  // comparison with the seen text and nothing else; finished tasks and unreadable times stay
  // false.
  const std::vector<Case> cases = {
      {"59 s ahead", {{"reminder_at", "2025-03-01T09:00:59"}}, true, true},
      {"60 s ahead", {{"reminder_at", "2025-03-01T09:01:00"}}, true, true},
      {"61 s ahead", {{"reminder_at", "2025-03-01T09:01:01"}}, true, false},
      {"long past", {{"reminder_at", "2025-02-01T09:00"}}, true, true},
      {"seen",
       {{"reminder_at", "2025-03-01T08:50"}, {"reminder_seen", "2025-03-01T08:50"}},
       true,
       false},
      {"seen, not checked",
       {{"reminder_at", "2025-03-01T08:50"}, {"reminder_seen", "2025-03-01T08:50"}},
       false,
       true},
      {"seen other text",
       {{"reminder_at", "2025-03-01T08:50"}, {"reminder_seen", "2025-03-01T08:45"}},
       true,
       true},
      {"done", {{"reminder_at", "2025-03-01T08:50"}, {"status", "done"}}, false, false},
      {"dropped", {{"reminder_at", "2025-03-01T08:50"}, {"status", "dropped"}}, false, false},
      {"unreadable", {{"reminder_at", "tomorrow"}}, false, false},
      {"no reminder", {}, false, false},
  };
  for (const auto& c : cases) {
    FieldValues fields = c.fields;
    // The case is const, so its fields are copied before the title goes in.
    fields.insert(fields.begin(), {"title", c.title});
    const auto id = task(fields);
    auto r = reminder_still_due(db(), id, now, c.check_seen);
    ASSERT_TRUE(r) << c.title << ": " << r.error().full();
    EXPECT_EQ(*r, c.expected) << c.title;
  }

  const auto deleted = task({{"title", "deleted"}, {"reminder_at", "2025-03-01T08:50"}});
  set(deleted, {{"deleted", 1}});
  // A deleted or unknown task is an ordinary false, not an error, which is why value() can be
  // called directly.
  EXPECT_FALSE(reminder_still_due(db(), deleted, now, false).value());
  EXPECT_FALSE(reminder_still_due(db(), "no-such-task", now, false).value());
}

}  // namespace
}  // namespace brindo
