/*
 * Checks how overdue repeating reminders are brought forward to today or later. Each rule is
 * stepped from the task's due date until it reaches today, and the reminder and defer dates then
 * shift by the same number of days, so their distance to the due date stays. next_reminder_dates
 * computes these plans from plain rows, shift_date_text rewrites a stored text, and
 * move_reminders_on applies both to the store in one quiet transaction. Tasks that can't be read
 * or stepped are left as they are and don't stop the others.
 */
#include "core/remind/move_on.h"

#include <gtest/gtest.h>

#include "reminder_fixture.h"
#include "support/result_asserts.h"
#include "support/write_race.h"

namespace brindo {
namespace {

using testing::run_while_other_writes;

constexpr const char* kDaily = R"({"kind":"daily","interval":1})";
const CivilDate kToday{2025, 3, 10};  // a Monday

class MoveOnTest : public testing::ReminderTest {
 protected:
  // An open repeating task of the Reminders list.
  std::string reminder(const std::string& title, const char* rule, const std::string& due,
                       FieldValues more = {}) {
    // The extra fields follow the basic ones, so a test can add a status or further dates.
    FieldValues fields = {
        {"title", title}, {"list", "reminders"}, {"recurrence", rule}, {"due", due}};
    fields.insert(fields.end(), more.begin(), more.end());
    return task(fields);
  }
  std::string text(const std::string& id, const char* name) {
    const Json v = field(id, name);
    return v.is_null() ? "null" : v.get<std::string>();
  }
  std::string days_before_today(int days) { return format_date(add_days(kToday, -days).value()); }
};

// Three daily steps lead from 03-07 to 03-10, and stepping stops on today itself. The other two
// dates move by the same 3 days: the defer date goes from 03-06 to 03-09.
TEST_F(MoveOnTest, DailyReminderThreeDaysLate) {
  const auto id = reminder("Water the plants", kDaily, "2025-03-07",
                           {{"reminder_at", "2025-03-07T09:00"}, {"defer_until", "2025-03-06"}});
  const auto before = txn_count();

  auto moved = ASSERT_VALUE(move_reminders_on(db(), kToday));
  EXPECT_EQ(moved, 1u);
  EXPECT_EQ(text(id, "due"), "2025-03-10");
  EXPECT_EQ(text(id, "reminder_at"), "2025-03-10T09:00");
  EXPECT_EQ(text(id, "defer_until"), "2025-03-09");
  EXPECT_EQ(txn_count(), before + 1);
  EXPECT_EQ(last_txn(), "Move reminders on quiet");
}

// The window completed the reminder (its due date moved past today) while the reminder check
// waited for the write lock: the check leaves the new date alone.
TEST_F(MoveOnTest, ADueDateMovedMeanwhileIsNotSetBack) {
  const auto id = reminder("Water the plants", kDaily, "2025-03-07");
  auto other = ASSERT_VALUE(open_store(store_.path(), store_.clock()));
  // Starts at a number the call would not return here, so the 0 below proves that it ran.
  std::size_t moved = 99;
  // A plan made from the due date read before the lock was gained would write 03-10 over the other
  // writer's 03-12. The date has to be checked again under the lock.
  const auto ran = run_while_other_writes(
      db(), other,
      [&](Store& store) -> Status {
        moved = BRINDO_TRY(move_reminders_on(store, kToday));
        return {};
      },
      [&](Txn& txn) { ASSERT_OK(set_field(txn, EntityKind::Task, id, "due", "2025-03-12")); });
  ASSERT_OK(ran);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(text(id, "due"), "2025-03-12");
}

// Each task misses one condition: a due date before today, the reminders list, an open status, a
// rule, a due date at all, or not being deleted.
TEST_F(MoveOnTest, NothingToMoveOpensNoTransaction) {
  reminder("due today", kDaily, "2025-03-10");
  reminder("due later", kDaily, "2025-03-12");
  task({{"title", "not a reminder"}, {"recurrence", kDaily}, {"due", "2025-03-01"}});
  reminder("done", kDaily, "2025-03-01", {{"status", "done"}});
  reminder("no rule", "", "2025-03-01");
  task({{"title", "no due"}, {"list", "reminders"}, {"recurrence", kDaily}});
  const auto deleted = reminder("deleted", kDaily, "2025-03-01");
  set(deleted, {{"deleted", 1}});
  const auto before = txn_count();

  EXPECT_EQ(move_reminders_on(db(), kToday).value(), 0u);
  EXPECT_EQ(txn_count(), before);
}

TEST_F(MoveOnTest, UnreadableTasksKeepTheirDates) {
  const auto bad_rule = reminder("bad rule", R"({"kind":"hourly","interval":1})", "2025-03-01");
  const auto bad_day = reminder(
      "bad weekday", R"({"kind":"weekly","interval":1,"daysOfWeek":["funday"]})", "2025-03-01");
  const auto bad_due = reminder("bad due", kDaily, "2025-3-1");
  // The due date is written back as a bare date, so its 18:00 is gone afterwards. The two
  // unreadable companions don't keep the task from moving.
  const auto moves = reminder("moves", kDaily, "2025-03-01T18:00",
                              {{"reminder_at", "09:00"}, {"defer_until", 20250301}});

  EXPECT_EQ(move_reminders_on(db(), kToday).value(), 1u);
  EXPECT_EQ(text(bad_rule, "due"), "2025-03-01");
  EXPECT_EQ(text(bad_day, "due"), "2025-03-01");
  EXPECT_EQ(text(bad_due, "due"), "2025-3-1");
  EXPECT_EQ(text(moves, "due"), "2025-03-10");
  EXPECT_EQ(text(moves, "reminder_at"), "09:00");     // unreadable: kept
  EXPECT_EQ(text(moves, "defer_until"), "20250301");  // no leading date: kept
}

// A daily rule needs one step per day, so 1999 steps still reach today. The task that would need
// 2000 isn't moved part of the way but keeps its old date.
TEST_F(MoveOnTest, StepLimit) {
  const auto within = reminder("1999 steps", kDaily, days_before_today(1999));
  const auto beyond = reminder("2000 steps", kDaily, days_before_today(2000));
  EXPECT_EQ(move_reminders_on(db(), kToday).value(), 1u);
  EXPECT_EQ(text(within, "due"), "2025-03-10");
  EXPECT_EQ(text(beyond, "due"), days_before_today(2000));
}

TEST_F(MoveOnTest, WeeklyRuleLandsOnItsNextDayAndShiftsByTheSameDays) {
  // Due on Friday 2025-02-28; every Friday; today is Monday 2025-03-10: next Friday 03-14.
  const auto id =
      reminder("Review", R"({"kind":"weekly","interval":1,"daysOfWeek":["friday"]})", "2025-02-28",
               {{"reminder_at", "2025-02-28T17:30:00+01:00"}, {"defer_until", "2025-02-27"}});
  // Two weekly steps, 02-28 to 03-07 to 03-14, make 14 days. The first lies before today, so
  // stepping goes on. The defer date moves from 02-27 to 03-13, and the reminder keeps its clock
  // time and offset.
  EXPECT_EQ(move_reminders_on(db(), kToday).value(), 1u);
  EXPECT_EQ(text(id, "due"), "2025-03-14");
  EXPECT_EQ(text(id, "reminder_at"), "2025-03-14T17:30:00+01:00");
  EXPECT_EQ(text(id, "defer_until"), "2025-03-13");
}

TEST_F(MoveOnTest, PlansOfTheSteps) {
  const auto daily = parse_recurrence_json(kDaily).value();
  const auto every_third = parse_recurrence_json(R"({"kind":"daily","interval":3})").value();
  const std::vector<RepeatingReminder> rows = {
      {"a", "late", daily, CivilDate{2025, 3, 7}, "2025-03-07T09:00", std::nullopt},
      {"b", "every third day", every_third, CivilDate{2025, 3, 5}, std::nullopt, "2025-03-01"},
      {"c", "current", daily, kToday, std::nullopt, std::nullopt},
  };
  // A plan carries the old texts, the new due date and the days to shift by. Row b steps from
  // 03-05 over 03-08 to 03-11, 6 days, passing today because no step lands on it. Row c is already
  // current and still gets a plan, with 0 days.
  EXPECT_EQ(next_reminder_dates(rows, kToday),
            (std::vector<MoveOnPlan>{
                {"a", "2025-03-07T09:00", std::nullopt, kToday, 3},
                {"b", std::nullopt, "2025-03-01", CivilDate{2025, 3, 11}, 6},
                {"c", std::nullopt, std::nullopt, kToday, 0},
            }));
}

TEST_F(MoveOnTest, WithoutADateEveryTaskIsConsideredAgainstTheClock) {
  store_.clock().set(local(2025, 3, 10, 12, 0).ms);
  const auto late = reminder("late", kDaily, "2025-03-08");
  const auto current = reminder("current", kDaily, "2025-03-10");
  // Without a date, today comes from the store's clock, and the task already due today is counted
  // too, though its date stays the same. With a date given, such a task is left out.
  EXPECT_EQ(move_reminders_on(db(), std::nullopt).value(), 2u);
  EXPECT_EQ(text(late, "due"), "2025-03-10");
  EXPECT_EQ(text(current, "due"), "2025-03-10");
}

TEST(ShiftDateText, MovesTheDateAndKeepsTheRest) {
  struct Case {
    const char* text;
    std::int64_t days;
    std::optional<std::string> expected;
  };
  // Only the leading date is moved, by calendar days; time and offset are carried over unchanged.
  // 2024 is a leap year, so 02-28 plus 1 is 02-29. A text without a valid, zero-padded date gives
  // nothing, even for a shift of 0, and so does a result past the year 9999.
  const Case cases[] = {
      {"2025-01-31T09:00", 1, "2025-02-01T09:00"},
      {"2025-03-01", -3, "2025-02-26"},
      {"2024-02-28 07:15:00Z", 1, "2024-02-29 07:15:00Z"},
      {"2025-03-01T09:00:00+01:00", 365, "2026-03-01T09:00:00+01:00"},
      {"09:00", 1, std::nullopt},
      {"2025-13-01", 1, std::nullopt},
      {"2025-3-1T09", 1, std::nullopt},
      {"9999-12-31", 1, std::nullopt},
      {"", 0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shift_date_text(c.text, c.days), c.expected) << c.text;
}

}  // namespace
}  // namespace brindo
