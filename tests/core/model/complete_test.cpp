/*
 * Checks what completing and reopening a task store. A repeating task with a due date gets a
 * completion row and moves on to its next occurrence, still open; other tasks become done.
 * complete_seen does the same work but returns false and stores nothing when the occurrence the
 * caller saw is already completed. Tests take last_change() or written() as a mark after their
 * setup and compare against it, so the mark must come after the last setup write and before the
 * call under test.
 */
#include "core/model/complete.h"

#include <gtest/gtest.h>

#include "core/recur/recurrence.h"
#include "edit_fixture.h"
#include "support/result_asserts.h"
#include "support/write_race.h"

namespace brindo::testing {
namespace {

// The fixture clock's starting time as it is stored. A completion made after the clock was
// advanced carries a later time and cannot be compared with this.
constexpr const char* kNow = "2026-03-05T07:08:09Z";
constexpr const char* kDaily = R"({"kind":"daily","interval":1})";

class CompleteTest : public EditTest {
 protected:
  // A ticked step gets a done_at days before the clock's time, so a completion that rewrote it
  // would be noticed.
  std::string step(const std::string& task_id, const char* title, int done) {
    return make(EntityKind::Step, {{"task_id", task_id},
                                   {"title", title},
                                   {"done", done},
                                   {"done_at", done ? Json("2026-03-01T10:00:00Z") : Json()}});
  }
  // The task's `completions` rows as "id due completed_at".
  Rows completions(const std::string& task_id) {
    // Ordering by id also orders one task's rows by day, because the id is the task's id followed
    // by the due day.
    return db()
        .conn
        .query_column<std::string>(
            "SELECT id || ' ' || due || ' ' || completed_at FROM completions "
            "WHERE task_id = ?1 AND deleted = 0 ORDER BY id",
            {task_id})
        .value();
  }
};

TEST_F(CompleteTest, DailyTaskMovesOnToItsNextDay) {
  // The clock stands in 2026 and the task was due in 2024. The expected 2024-03-11 shows that the
  // next day is counted from the old due date and not from today.
  const std::string id = task({{"title", "Water plants"},
                               {"list", "next"},
                               {"recurrence", kDaily},
                               {"due", "2024-03-10"},
                               {"defer_until", "2024-03-08"},
                               {"reminder_at", "2024-03-10T09:00"},
                               {"my_day", "2024-03-10"}});
  const std::string ticked = step(id, "Fill can", 1);
  const std::string open_step = step(id, "Check soil", 0);
  // Taken after the steps are made, so the rows compared below belong to the completion alone.
  const auto before = last_change();

  ok(complete(db(), id));

  EXPECT_EQ(last_label(), "Complete \"Water plants\"");
  EXPECT_EQ(field(EntityKind::Task, id, "status"), "open");
  EXPECT_EQ(field(EntityKind::Task, id, "completed_at"), nullptr);
  EXPECT_EQ(field(EntityKind::Task, id, "recurrence"), kDaily);
  // The completion's id is built from the task and the due day, so the same occurrence gives the
  // same id whichever process completes it.
  const std::string c = id + ":2024-03-10";
  EXPECT_EQ(completions(id), Rows{c + " 2024-03-10 " + kNow});
  // The start date and the reminder move by the same one day as due, and the reminder keeps its
  // 09:00. The ticked step is opened again for the next round, and my_day is cleared because the
  // task is no longer planned for that day.
  EXPECT_EQ(changes(before), (Rows{"completion created_at \"\" \"2026-03-05T07:08:09Z\"",
                                   "completion task_id \"\" \"" + id + "\"",
                                   "completion completed_at null \"2026-03-05T07:08:09Z\"",
                                   "completion due null \"2024-03-10\"", "completion deleted 1 0",
                                   "task due \"2024-03-10\" \"2024-03-11\"",
                                   "task defer_until \"2024-03-08\" \"2024-03-09\"",
                                   "task reminder_at \"2024-03-10T09:00\" \"2024-03-11T09:00\"",
                                   "step done 1 0", "task my_day \"2024-03-10\" null"}));
  // Unticking leaves the step's old done_at in place; the change rows above hold no entry for it.
  EXPECT_EQ(field(EntityKind::Step, ticked, "done_at"), "2026-03-01T10:00:00Z");
  EXPECT_EQ(field(EntityKind::Step, open_step, "done"), 0);
}

// Another process (the assistant beside the window) writes the task while this completion
// waits for the write lock: the completion works from what that process left.
TEST_F(CompleteTest, CompletionReadsTheTaskUnderTheWriteLock) {
  struct Case {
    const char* what;
    bool other_completes;  // else the other process moves the due date
    Rows completions;
    const char* due;
  };
  // In the first case the other process completes 10 March and moves due to the 11th, so this
  // completion must take the 11th and leave the 12th. In the second it moves due to the 20th, so
  // the 20th is completed and the 21st follows. Had the task been read before the lock was held,
  // both cases would complete 10 March.
  const Case cases[] = {
      {"both complete", true, {":2024-03-10", ":2024-03-11"}, "2024-03-12"},
      {"due date moved", false, {":2024-03-20"}, "2024-03-21"},
  };
  for (const auto& c : cases) {
    const std::string id =
        task({{"title", "Water plants"}, {"recurrence", kDaily}, {"due", "2024-03-10"}});
    // A second store opened on the same path stands in for the other process; it shares the clock,
    // so both write the same time.
    auto other = ASSERT_VALUE(open_store(store_.path(), store_.clock()));
    const auto done = run_while_other_writes(
        db(), other, [&](Store& store) { return complete(store, id); },
        [&](Txn& txn) {
          if (c.other_completes) {
            // Writes what a finished completion leaves behind, the completion row and the moved
            // due date, in one transaction.
            ASSERT_OK(insert_row_with_id(
                txn, EntityKind::Completion, id + ":2024-03-10",
                {{"task_id", id}, {"completed_at", kNow}, {"due", "2024-03-10"}}));
            ASSERT_OK(set_field(txn, EntityKind::Task, id, "due", "2024-03-11"));
          } else {
            ASSERT_OK(set_field(txn, EntityKind::Task, id, "due", "2024-03-20"));
          }
        });
    ASSERT_OK(done);
    Rows expected;
    // Turns ":2024-03-10" into a full row: the task's id with that ending, the day without its
    // colon, and the time.
    for (const std::string& due : c.completions)
      expected.push_back(id + due + " " + due.substr(1) + " " + kNow);
    EXPECT_EQ(completions(id), expected) << c.what;
    EXPECT_EQ(task_field(id, "due"), c.due) << c.what;
  }
}

TEST_F(CompleteTest, OccurrenceFollowsTheOldDueDateAndKeepsOddDatesAsTheyAre) {
  // Three days overdue: one day on. A start date with a time of day stays; a short reminder
  // that is a day alone moves as a day.
  const std::string id = task({{"title", "Stretch"},
                               {"list", "next"},
                               {"recurrence", kDaily},
                               {"due", "2026-03-02"},
                               {"defer_until", "2026-03-01T08:00"},
                               {"reminder_at", "2026-03-02"}});
  ok(complete(db(), id));
  EXPECT_EQ(field(EntityKind::Task, id, "due"), "2026-03-03");
  EXPECT_EQ(field(EntityKind::Task, id, "defer_until"), "2026-03-01T08:00");
  EXPECT_EQ(field(EntityKind::Task, id, "reminder_at"), "2026-03-03");

  // The 31st does not exist in February 2026, so due lands on the 28th, 28 days on. The reminder
  // moves by those same 28 days, from 30 January to 27 February, and so stays one day ahead of
  // due.
  const std::string monthly =
      task({{"title", "Rent"},
            {"list", "next"},
            {"recurrence", R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":31})"},
            {"due", "2026-01-31"},
            {"reminder_at", "2026-01-30T18:45"}});
  ok(complete(db(), monthly));
  EXPECT_EQ(field(EntityKind::Task, monthly, "due"), "2026-02-28");
  EXPECT_EQ(field(EntityKind::Task, monthly, "reminder_at"), "2026-02-27T18:45");
}

TEST_F(CompleteTest, PlainCompletionAndReopen) {
  const std::string id = task({{"title", "Buy milk"}, {"list", "next"}, {"my_day", "2026-03-05"}});
  const std::string ticked = step(id, "Go", 1);
  const auto before = last_change();
  ok(complete(db(), id));
  EXPECT_EQ(last_label(), "Complete \"Buy milk\"");
  // Two changes and no more: without a rule there is no completion row, the ticked step stays
  // ticked and my_day is kept.
  EXPECT_EQ(changes(before), (Rows{R"(task status "open" "done")",
                                   R"(task completed_at null "2026-03-05T07:08:09Z")"}));
  EXPECT_EQ(field(EntityKind::Step, ticked, "done"), 1);

  // Completing again only stamps a new time.
  store_.clock().advance(60'000);
  const auto again = last_change();
  ok(complete(db(), id));
  // 60,000 ms later is 07:09:09. The status is already "done", so it leaves no change row.
  EXPECT_EQ(changes(again),
            Rows{R"(task completed_at "2026-03-05T07:08:09Z" "2026-03-05T07:09:09Z")"});

  const auto reopened = last_change();
  ok(reopen(db(), id));
  EXPECT_EQ(last_label(), "Reopen \"Buy milk\"");
  EXPECT_EQ(changes(reopened), (Rows{R"(task status "done" "open")",
                                     R"(task completed_at "2026-03-05T07:09:09Z" null)"}));
  EXPECT_EQ(field(EntityKind::Task, id, "my_day"), "2026-03-05");

  // Reopening an open task changes nothing and leaves no undo step.
  const auto idle = written();
  ok(reopen(db(), id));
  EXPECT_EQ(written(), idle);
}

// The page states the occurrence it saw; a second call for that occurrence (a second click,
// a second window) stores nothing, so the task moves on one step and keeps its first time.
TEST_F(CompleteTest, AnOccurrenceSeenIsCompletedOnce) {
  struct Case {
    const char* rule;
    const char* due;
    const char* next;
  };
  // The cases cross a year's end and use rules tied to a day: 18 December 2024 is a Wednesday, so
  // the weekly rule gives the 25th.
  const Case cases[] = {
      {kDaily, "2024-12-15", "2024-12-16"},
      {R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":18})", "2024-12-18", "2025-01-18"},
      {R"({"kind":"weekly","interval":1,"daysOfWeek":["wednesday"]})", "2024-12-18", "2024-12-25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const std::string id = task({{"title", "Pay rent"}, {"recurrence", c.rule}, {"due", c.due}});
    EXPECT_EQ(complete_seen(db(), id, {c.due}), true);
    const auto once = written();
    const Rows completed = completions(id);
    ASSERT_EQ(completed.size(), 1U);
    // The time is left out of this check, since the clock moves on by a second in each round and
    // later cases do not start at kNow.
    EXPECT_TRUE(completed[0].starts_with(id + ":" + c.due + " " + c.due + " "));
    // Without this step a second completion would write the same time as the first and could pass
    // unnoticed.
    store_.clock().advance(1'000);
    EXPECT_EQ(complete_seen(db(), id, {c.due}), false);
    EXPECT_EQ(written(), once);
    EXPECT_EQ(task_field(id, "due"), c.next);
    EXPECT_EQ(completions(id), completed);
    // The next occurrence, as seen now, completes as before.
    EXPECT_EQ(complete_seen(db(), id, {c.next}), true);
    // Stating the new due day counts as a new occurrence, so a second completion row is added.
    EXPECT_EQ(completions(id).size(), 2U);
  }
}

TEST_F(CompleteTest, APlainTaskSeenOpenIsCompletedOnceAcrossSeconds) {
  const std::string id = task({{"title", "Buy milk"}, {"due", "2026-03-05"}});
  EXPECT_EQ(complete_seen(db(), id, {"2026-03-05"}), true);
  const auto once = written();
  store_.clock().advance(2'000);
  // The caller states the same due day, which has not moved; the call is turned down because the
  // task is already done.
  EXPECT_EQ(complete_seen(db(), id, {"2026-03-05"}), false);
  EXPECT_EQ(written(), once);
  EXPECT_EQ(task_field(id, "completed_at"), kNow);

  // Not repeating, a task is one occurrence whatever its due day: one moved since it was seen
  // still completes. A missing task fails as without the statement.
  const std::string moved = task({{"title", "Call Ann"}, {"due", "2026-03-09"}});
  // The caller states no due day although the task has one. For a repeating task that statement
  // picks the occurrence; here it must not stop the completion.
  EXPECT_EQ(complete_seen(db(), moved, {std::nullopt}), true);
  EXPECT_EQ(task_field(moved, "status"), "done");
  auto missing = complete_seen(db(), "nope", {std::nullopt});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "task nope does not exist");
}

TEST_F(CompleteTest, ARuleWithoutADueDateOrAnEmptyRuleCompletesPlainly) {
  // With no due day there is nothing to count the next occurrence from, so the task becomes done
  // and keeps its rule.
  const std::string undated = task({{"title", "a"}, {"recurrence", kDaily}});
  const std::string empty_rule = task({{"title", "b"}, {"recurrence", ""}, {"due", "2026-03-05"}});
  ok(complete(db(), undated));
  ok(complete(db(), empty_rule));
  for (const auto& id : {undated, empty_rule}) {
    EXPECT_EQ(field(EntityKind::Task, id, "status"), "done");
    EXPECT_EQ(field(EntityKind::Task, id, "completed_at"), kNow);
    EXPECT_EQ(completions(id), Rows{});
  }
  EXPECT_EQ(field(EntityKind::Task, undated, "recurrence"), kDaily);
  EXPECT_EQ(field(EntityKind::Task, empty_rule, "due"), "2026-03-05");
}

TEST_F(CompleteTest, FailuresStoreNothing) {
  // The word alone is not JSON, so the rule cannot be read. The expected message below is taken
  // from the parser itself and follows any change in its wording.
  const std::string bad_rule =
      task({{"title", "a"}, {"recurrence", "daily"}, {"due", "2026-03-05"}});
  const std::string bad_due = task({{"title", "b"}, {"recurrence", kDaily}, {"due", "5 March"}});
  const std::string bad_weekday =
      task({{"title", "c"},
            {"due", "2026-03-05"},
            {"recurrence", R"({"kind":"weekly","interval":1,"daysOfWeek":["funday"]})"}});
  // One day on would be year 10000, which does not fit the YYYY-MM-DD form.
  const std::string at_the_end =
      task({{"title", "d"}, {"recurrence", kDaily}, {"due", "9999-12-31"}});
  // Here due could move to 6 March, but the start date has no next day. The completion must fail
  // as a whole, or the task would be left with its dates half moved. The next task does the same
  // with a reminder.
  const std::string start_at_the_end = task({{"title", "e"},
                                             {"recurrence", kDaily},
                                             {"due", "2026-03-05"},
                                             {"defer_until", "9999-12-31"}});
  const std::string reminder_at_the_end = task({{"title", "f"},
                                                {"recurrence", kDaily},
                                                {"due", "2026-03-05"},
                                                {"reminder_at", "9999-12-31T10:00"}});
  struct Case {
    std::string id;
    std::string message;
  };
  const Case cases[] = {
      {bad_rule, parse_recurrence_json("daily").error().message()},
      {bad_due, "not a date (YYYY-MM-DD): \"5 March\""},
      {bad_weekday, "bad weekday funday"},
      {at_the_end, "date out of range"},
      {start_at_the_end, "date out of range"},
      {reminder_at_the_end, "date out of range"},
      {"nope", "task nope does not exist"},
  };
  const auto before = written();
  for (const auto& c : cases) {
    auto r = complete(db(), c.id);
    ASSERT_FALSE(r) << c.id;
    EXPECT_EQ(r.error().message(), c.message);
  }
  auto r = reopen(db(), "nope");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "task nope does not exist");
  // Compared once at the end, so a write by one of the failed completions or by the failed reopen
  // would show here.
  EXPECT_EQ(written(), before);
}

}  // namespace
}  // namespace brindo::testing
