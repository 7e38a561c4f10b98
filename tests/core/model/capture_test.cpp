/*
 * Checks how a new task is built from a title, a placement and extra fields: the list it lands on,
 * the dates it is given, and what is refused. The fixture tests write through capture or
 * create_task, then read back the task's fields, the labels or the change rows. The tests of
 * default_reminder_at need no store and work from a fixed clock alone. Expected days and hours
 * depend on both the clock and the TZ variable, so a test sets these before it makes the call.
 */
#include "core/model/capture.h"

#include <gtest/gtest.h>

#include "model_write_fixture.h"
#include "support/scoped_env.h"

namespace brindo {
namespace {

using testing::FixedClock;
using testing::ModelWriteTest;
using testing::ok;
using testing::Rows;
using testing::ScopedEnv;

// Local times below are UTC, except where a test sets a zone of its own.
constexpr std::int64_t k0708 = 1772694489000;  // 2026-03-05T07:08:09Z
constexpr std::int64_t k1035 = 1772706900000;  // 2026-03-05T10:35:00Z
constexpr std::int64_t k1000 = 1772704800000;  // 2026-03-05T10:00:00Z
constexpr std::int64_t k2320 = 1772752800000;  // 2026-03-05T23:20:00Z
constexpr std::int64_t k2330 = 1772753400000;  // 2026-03-05T23:30:00Z
// Stored rules are compared with this exact text, so a rule that was parsed and written out again
// with other spacing or key order would fail the tests.
const std::string kRule = R"({"kind":"daily","interval":1})";

class CaptureTest : public ModelWriteTest {
 protected:
  Json task_field(const std::string& id, const char* name) {
    return field(EntityKind::Task, id, name);
  }
  // Counts deleted rows too, so a refused task that left a row marked as deleted would still be
  // noticed.
  std::int64_t task_rows() {
    return db().conn.query_value<std::int64_t>("SELECT COUNT(*) FROM tasks").value();
  }
  // A member, so the zone holds for the whole test body. Without it the expected local days and
  // hours would depend on the machine's own zone.
  ScopedEnv tz_{"TZ", "UTC0"};
};

// The sort value is the clock in seconds, 1772694489000 ms giving 1772694489. The change of
// deleted from 1 to 0 comes last, after the title and sort are in place.
TEST_F(CaptureTest, TrimsTheTitleAndLandsInTheInbox) {
  const auto id = ok(capture(db(), "  Buy milk  ", {}));
  EXPECT_EQ(task_field(id, "title"), "Buy milk");
  EXPECT_EQ(task_field(id, "list"), "inbox");
  EXPECT_EQ(labels(), (Rows{"Add \"Buy milk\""}));
  // The Inbox is the column default: no list change row.
  EXPECT_EQ(changes(),
            (Rows{"task created_at \"\" \"2026-03-05T07:08:09Z\"", "task title \"\" \"Buy milk\"",
                  "task sort 0.0 1772694489", "task deleted 1 0"}));
}

// The label keeps the first 40 characters and adds three dots; the stored title keeps its 60.
TEST_F(CaptureTest, LongTitleIsStoredWholeAndCutInTheLabel) {
  const std::string title(60, 'm');
  const auto id = ok(capture(db(), title, {}));
  EXPECT_EQ(task_field(id, "title"), title);
  EXPECT_EQ(last_label(), "Add \"" + std::string(40, 'm') + "...\"");
}

TEST_F(CaptureTest, RefusalsWriteNothing) {
  struct Case {
    const char* name;
    Placement placement;
    std::string title;
    TaskFields extra;
    std::string message;
  };
  // Several cases hold two faults at once, to pin which one is reported. A refused key wins over
  // an empty title, and of two refused keys the first in key order is named: status before zeta,
  // though zeta is written first. List names are matched with their case, so "Someday" is unknown
  // while "someday" is accepted further down.
  const Case cases[] = {
      {"blank title", {}, " \t\u3000", {}, "empty title"},
      {"key refused before the empty title",
       {},
       "",
       {{"title", "x"}},
       "task field title cannot be set when adding"},
      {"first refused key in key order",
       {},
       "T",
       {{"zeta", 1}, {"status", "done"}},
       "task field status cannot be set when adding"},
      {"columns set by capture itself",
       {},
       "T",
       {{"sort", 1}},
       "task field sort cannot be set when adding"},
      {"flag of the wrong type",
       {},
       "T",
       {{"urgent", "yes"}},
       "task field urgent needs true or false"},
      {"flag out of range", {}, "T", {{"later", 2}}, "task field later needs true or false"},
      {"text of the wrong type", {}, "T", {{"due", 5}}, "task field due needs text"},
      {"rule as an object",
       {},
       "T",
       {{"recurrence", Json::object()}},
       "task field recurrence needs text"},
      {"list with a capital letter", {.list = "Someday"}, "T", {}, "unknown list Someday"},
      {"unknown list", {.list = "today"}, "T", {}, "unknown list today"},
  };
  for (const auto& c : cases) {
    auto r = create_task(db(), c.placement, c.title, c.extra);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().message(), c.message) << c.name;
  }
  // Checked after the loop, so the zeros cover the whole set of refusals: no task row and no
  // transaction recorded.
  EXPECT_EQ(task_rows(), 0);
  EXPECT_EQ(txn_count(), 0);
}

TEST_F(CaptureTest, UnreadableRuleGivesTheReadersMessage) {
  // The rule is not JSON. Its message must carry the reader's position, and the error has no
  // cause, so whoever shows it needs nothing but the message.
  auto r = create_task(db(), {}, "Water plants", {{"recurrence", "every day"}});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("line 1 column"), std::string::npos) << r.error().message();
  EXPECT_EQ(r.error().cause(), nullptr);
  EXPECT_EQ(task_rows(), 0);
  EXPECT_EQ(txn_count(), 0);
}

TEST_F(CaptureTest, PlacementChoosesTheList) {
  struct Case {
    const char* name;
    Placement placement;
    TaskFields extra;
    const char* list;
  };
  // With no list given, a project, area, context or day puts the task on "next", and an empty
  // placement leaves it in the inbox. A list that is given wins over those fields, so inbox with a
  // project stays in the inbox. A non-empty rule is the exception: it moves a task from the inbox
  // to "next" even when the inbox was asked for, but leaves "waiting" alone.
  const Case cases[] = {
      {"empty", {}, {}, "inbox"},
      {"inbox", {.list = "inbox"}, {}, "inbox"},
      {"inbox with project", {.list = "inbox", .project_id = "p"}, {}, "inbox"},
      {"project", {.project_id = "p"}, {}, "next"},
      {"area", {.area_id = "a"}, {}, "next"},
      {"context", {.context_id = "c"}, {}, "next"},
      {"today", {.my_day = "2026-03-05"}, {}, "next"},
      {"repeating, no list", {}, {{"recurrence", kRule}}, "next"},
      {"repeating into the inbox", {.list = "inbox"}, {{"recurrence", kRule}}, "next"},
      {"empty rule does not repeat", {.list = "inbox"}, {{"recurrence", ""}}, "inbox"},
      {"waiting stays", {.list = "waiting"}, {{"recurrence", kRule}}, "waiting"},
      {"someday", {.list = "someday", .project_id = "p"}, {}, "someday"},
      {"next", {.list = "next"}, {}, "next"},
      {"reminders", {.list = "reminders"}, {}, "reminders"},
  };
  for (const auto& c : cases) {
    const auto id = ok(create_task(db(), c.placement, "T", c.extra));
    EXPECT_EQ(task_field(id, "list"), c.list) << c.name;
  }
}

TEST_F(CaptureTest, PlacementFieldsAndExtrasInOrder) {
  // The extra 250 ms show up in sort as 1772694489.25, while created_at is cut to whole seconds.
  store_.clock().set(k0708 + 250);
  const Placement placement{.list = "next",
                            .project_id = "p-1",
                            .area_id = "a-1",
                            .my_day = "2026-03-05",
                            .context_id = "c-1"};
  // The keys are given out of order, yet the changes come as notes, urgent, waiting_for. The
  // values for important, later and due leave no change row.
  const TaskFields extra = {{"waiting_for", "Ann"}, {"urgent", true}, {"important", 0},
                            {"later", 1},           {"due", nullptr}, {"notes", "n"}};
  const auto id = ok(create_task(db(), placement, "Call", extra));
  // The row that links task and context has an id made from both: the task's id, a colon and the
  // context's id.
  const std::string link = id + ":c-1";
  EXPECT_EQ(changes(),
            (Rows{"task created_at \"\" \"2026-03-05T07:08:09Z\"", "task title \"\" \"Call\"",
                  "task list \"inbox\" \"next\"", "task sort 0.0 1772694489.25",
                  "task project_id null \"p-1\"", "task area_id null \"a-1\"",
                  "task my_day null \"2026-03-05\"", "task notes \"\" \"n\"", "task urgent 0 1",
                  "task waiting_for null \"Ann\"", "task deleted 1 0",
                  "task_context created_at \"\" \"2026-03-05T07:08:09Z\"",
                  "task_context task_id \"\" \"" + id + "\"",
                  "task_context context_id \"\" \"c-1\"", "task_context deleted 1 0"}));
  // The task and its context link are stored in one transaction, so a single undo step covers
  // both.
  EXPECT_EQ(txn_count(), 1);
  EXPECT_EQ(task_field(id, "due"), nullptr);
}

TEST_F(CaptureTest, RepeatingTaskGetsTodayAsDue) {
  // The rule needs a due day to count from, so a missing one is filled with the clock's local day.
  // The second task shows that a given due day is kept.
  const auto id = ok(create_task(db(), {.list = "inbox"}, "Stretch", {{"recurrence", kRule}}));
  EXPECT_EQ(task_field(id, "due"), "2026-03-05");
  EXPECT_EQ(task_field(id, "recurrence"), kRule);
  const auto kept =
      ok(create_task(db(), {}, "Pay", {{"recurrence", kRule}, {"due", "2026-04-01"}}));
  EXPECT_EQ(task_field(kept, "due"), "2026-04-01");
}

TEST_F(CaptureTest, RemindersDefaults) {
  struct Case {
    const char* name;
    std::int64_t now;
    TaskFields extra;
    Json recurrence, reminder_at, due;
  };
  // A task on "reminders" without a recurrence key gets the daily rule, but an explicit null means
  // no repeat. A missing or blank reminder is worked out, and a missing due day then follows it:
  // at 23:30 the reminder is 00:00 on 6 March and due is 6 March too. A reminder given by the
  // caller does not move due, which stays today, 5 March, beside a reminder for 9 March.
  const Case cases[] = {
      {"next full hour", k1035, {}, kRule, "2026-03-05T11:00", "2026-03-05"},
      {"on the hour", k1000, {}, kRule, "2026-03-05T11:00", "2026-03-05"},
      {"late evening", k2330, {}, kRule, "2026-03-06T00:00", "2026-03-06"},
      {"due later", k1035, {{"due", "2026-03-08"}}, kRule, "2026-03-08T09:00", "2026-03-08"},
      {"due today", k1035, {{"due", "2026-03-05"}}, kRule, "2026-03-05T11:00", "2026-03-05"},
      {"reminder given",
       k1035,
       {{"reminder_at", "2026-03-09T08:15"}},
       kRule,
       "2026-03-09T08:15",
       "2026-03-05"},
      {"blank reminder replaced",
       k1035,
       {{"reminder_at", "   "}},
       kRule,
       "2026-03-05T11:00",
       "2026-03-05"},
      {"rule given",
       k1035,
       {{"recurrence", R"({"kind":"weekly","interval":2})"}},
       R"({"kind":"weekly","interval":2})",
       "2026-03-05T11:00",
       "2026-03-05"},
      {"null rule: no repeat",
       k1035,
       {{"recurrence", nullptr}},
       nullptr,
       "2026-03-05T11:00",
       "2026-03-05"},
  };
  for (const auto& c : cases) {
    store_.clock().set(c.now);
    const auto id = ok(create_task(db(), {.list = "reminders"}, "Drink water", c.extra));
    EXPECT_EQ(task_field(id, "list"), "reminders") << c.name;
    EXPECT_EQ(task_field(id, "recurrence"), c.recurrence) << c.name;
    EXPECT_EQ(task_field(id, "reminder_at"), c.reminder_at) << c.name;
    EXPECT_EQ(task_field(id, "due"), c.due) << c.name;
  }
}

TEST(DefaultReminderAt, DueDayOrNextFullHour) {
  ScopedEnv tz("TZ", "UTC0");
  FixedClock clock(k1035);
  struct Case {
    std::optional<std::string_view> due;
    const char* expected;
  };
  // A due day after today gives 09:00 on that day, read from the first ten bytes, so trailing
  // words do no harm. Today, a past day, or text that is no real date, such as 30 February, falls
  // back to the next full hour: 10:35 gives 11:00.
  const Case cases[] = {
      {std::nullopt, "2026-03-05T11:00"},
      {"2026-03-06", "2026-03-06T09:00"},
      {"2026-03-06 and more words", "2026-03-06T09:00"},
      {"2026-03-05", "2026-03-05T11:00"},
      {"2026-03-04", "2026-03-05T11:00"},
      {"", "2026-03-05T11:00"},
      {"next tuesday", "2026-03-05T11:00"},
      {"2026-02-30", "2026-03-05T11:00"},
      {"2026-03-0\u20ac", "2026-03-05T11:00"},  // ten bytes end inside a character
  };
  for (const auto& c : cases)
    EXPECT_EQ(default_reminder_at(clock, c.due), c.expected) << (c.due ? *c.due : "none");
  // From 23:20 the next full hour is midnight, so the date has to move on as well.
  clock.set(k2320);
  EXPECT_EQ(default_reminder_at(clock, std::nullopt), "2026-03-06T00:00");
}

TEST(DefaultReminderAt, HonoursSummerTime) {
  // Central European time goes to summer time at 01:00 UTC on 2026-03-29: 00:30 UTC is 01:30
  // local, and an hour later it is 03:30 local.
  ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  // This is 00:30 UTC, or 01:30 local. Adding to the local hour would give 02:00, which does not
  // exist that night; the next full hour that does is 03:00.
  FixedClock clock(1774744200000);
  EXPECT_EQ(default_reminder_at(clock, std::nullopt), "2026-03-29T03:00");
}

}  // namespace
}  // namespace brindo
