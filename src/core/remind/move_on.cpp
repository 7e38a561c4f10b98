/*
 * Moves the due days of open repeating tasks in the reminders list forward until they are no
 * longer in the past. The rows are read first, a planning step without store access then works out
 * each new due day, and the plans are written in one transaction. The reminder and defer texts
 * shift by as many days as the due day, which keeps their distance from it. Rows that cannot be
 * read or stepped forward are skipped without an error.
 */
#include "core/remind/move_on.h"

#include "core/recur/occurrence.h"
#include "core/remind/reminder_time.h"
#include "core/store/txn.h"
#include "core/time/local_zone.h"

namespace brindo {
namespace {

// Must agree with the length that the SQL in repeating_reminders_before cuts from `due`.
constexpr std::size_t kDateLength = 10;

// The day a text starts with.
std::optional<CivilDate> leading_date(std::string_view text) {
  if (text.size() < kDateLength) return std::nullopt;
  auto date = parse_date(text.substr(0, kDateLength));
  if (!date) return std::nullopt;
  return *date;
}

struct RawRow {
  SqlValue id, title, recurrence, due, reminder_at, defer_until;
};

// Gives nothing when the rule or the due day is missing or unreadable, which leaves that task out
// of the move. The reminder and defer texts may be absent.
std::optional<RepeatingReminder> read_row(const RawRow& raw) {
  const auto recurrence = stored_text(raw.recurrence);
  const auto due = stored_text(raw.due);
  if (!recurrence || !due) return std::nullopt;
  auto rule = parse_recurrence_json(*recurrence);
  const auto due_day = leading_date(*due);
  if (!rule || !due_day) return std::nullopt;
  return RepeatingReminder{stored_text(raw.id).value_or(""),
                           stored_text(raw.title).value_or(""),
                           std::move(*rule),
                           *due_day,
                           stored_text(raw.reminder_at),
                           stored_text(raw.defer_until)};
}

}  // namespace

Result<std::vector<RepeatingReminder>> repeating_reminders_before(Store& store,
                                                                  std::optional<CivilDate> today) {
  // Left empty, this binds NULL and the query returns rows of any due day. Otherwise the dates are
  // compared as text, which needs format_date and `due` to share one fixed-width form.
  std::optional<std::string> today_text;
  if (today) today_text = format_date(*today);
  const auto raw = BRINDO_TRY(store.conn.query_rows(
      "SELECT id, title, recurrence, due, reminder_at, defer_until FROM tasks\n"
      "WHERE deleted = 0 AND status = 'open' AND list = 'reminders'\n"
      "AND recurrence IS NOT NULL AND recurrence <> '' AND due IS NOT NULL\n"
      "AND (?1 IS NULL OR substr(due, 1, 10) < ?1)",
      {today_text}, [](const Statement& s) {
        return RawRow{s.column_value(0), s.column_value(1), s.column_value(2),
                      s.column_value(3), s.column_value(4), s.column_value(5)};
      }));
  std::vector<RepeatingReminder> rows;
  for (const RawRow& r : raw) {
    if (auto row = read_row(r)) rows.push_back(std::move(*row));
  }
  return rows;
}

std::vector<MoveOnPlan> next_reminder_dates(std::span<const RepeatingReminder> rows,
                                            const CivilDate& today) {
  std::vector<MoveOnPlan> plans;
  for (const RepeatingReminder& row : rows) {
    CivilDate d = row.due;
    int steps = 0;
    bool dropped = false;
    while (d < today) {
      auto next = next_occurrence(row.rule, d);
      // Ends the row when there is no next occurrence, when the date does not advance or when the
      // step limit is reached; the last two keep the loop finite. The count rises before the test,
      // so a limit of 3 would allow two steps.
      if (!next || *next <= d || ++steps >= kMoveOnStepLimit) {
        dropped = true;
        break;
      }
      d = *next;
    }
    if (dropped) continue;
    // The shift is counted from the original due day: a daily rule due on 1 March steps to 4 March
    // when that is today, a shift of 3.
    plans.push_back({row.id, row.reminder_at, row.defer_until, d,
                     days_since_epoch(d) - days_since_epoch(row.due)});
  }
  return plans;
}

std::optional<std::string> shift_date_text(std::string_view text, std::int64_t days) {
  const auto date = leading_date(text);
  if (!date) return std::nullopt;
  auto shifted = add_days(*date, days);
  if (!shifted) return std::nullopt;
  // Swaps the leading date and keeps the rest byte for byte: "2024-03-01T09:00" moved by 14 days
  // becomes "2024-03-15T09:00".
  return format_date(*shifted) + std::string(text.substr(kDateLength));
}

Result<std::size_t> move_reminders_on(Store& store, std::optional<CivilDate> today) {
  // Read under the write lock: a due date another process moved meanwhile is moved on from
  // where it stands, never set back.
  auto txn = BRINDO_TRY(begin_quiet_txn(store, "Move reminders on"));
  const auto rows = BRINDO_TRY(repeating_reminders_before(store, today));
  const CivilDate day = today ? *today : local_today(*store.wall_clock);
  const auto plans = next_reminder_dates(rows, day);
  // Nothing has been written yet, so the transaction is left uncommitted.
  if (plans.empty()) return 0;

  for (const MoveOnPlan& plan : plans) {
    BRINDO_TRY(set_field(txn, EntityKind::Task, plan.id, "due", format_date(plan.new_due)));
    for (const auto& [field, text] : {std::pair{"reminder_at", &plan.reminder_at},
                                      std::pair{"defer_until", &plan.defer_until}}) {
      if (!*text) continue;
      // A text that does not start with a date stays as it is, while the due day still moves.
      if (auto moved = shift_date_text(**text, plan.shift_days))
        BRINDO_TRY(set_field(txn, EntityKind::Task, plan.id, field, *moved));
    }
  }
  // A failed write above returns before this point, so the tasks are committed together or not at
  // all.
  BRINDO_TRY(commit_txn(std::move(txn)));
  return plans.size();
}

}  // namespace brindo
