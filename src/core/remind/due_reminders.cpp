/*
 * Finds the task reminders that fall due in a time window, and records or checks whether they have
 * been seen. SQL narrows the tasks by status, deletion and seen text; the window is tested
 * afterwards in C++, because the stored text must first be turned into an instant. Finding a
 * reminder does not mark it, so the caller has to call mark_reminder_seen to keep it out of later
 * results.
 */
#include "core/remind/due_reminders.h"

#include <algorithm>
#include <optional>

#include "core/base/text.h"
#include "core/remind/reminder_time.h"
#include "core/store/txn.h"

namespace brindo {
namespace {

std::optional<UtcInstant> instant_of(const SqlValue& value) {
  const auto text = stored_text(value);
  if (!text) return std::nullopt;
  return reminder_instant(*text);
}

struct ReminderRow {
  SqlValue id, title, reminder_at;
};

}  // namespace

Result<std::vector<DueReminder>> due_reminders(Store& store, UtcInstant since, UtcInstant now) {
  const auto rows = BRINDO_TRY(store.conn.query_rows(
      "SELECT id, title, reminder_at FROM tasks\n"
      "WHERE deleted = 0 AND status = 'open' AND reminder_at IS NOT NULL AND reminder_at <> ''\n"
      "AND reminder_at IS NOT reminder_seen",
      {}, [](const Statement& s) {
        return ReminderRow{s.column_value(0), s.column_value(1), s.column_value(2)};
      }));
  std::vector<DueReminder> due;
  for (const ReminderRow& row : rows) {
    const auto at = instant_of(row.reminder_at);
    // With `since` open and `now` closed, a caller that passes its last `now` as the next `since`
    // meets an instant on the boundary once.
    if (!at || *at <= since || *at > now) continue;
    due.push_back({stored_text(row.id).value_or(""), stored_text(row.title).value_or(""), *at});
  }
  std::ranges::stable_sort(due, {}, &DueReminder::at);
  return due;
}

Status mark_reminder_seen(Store& store, std::string_view task_id) {
  auto txn = BRINDO_TRY(begin_quiet_txn(store, "Reminder seen"));
  // Read after the transaction has begun, so the text copied is the one standing when the mark is
  // written.
  const auto value =
      BRINDO_TRY(store.conn.query_optional("SELECT reminder_at FROM tasks WHERE id = ?1", {task_id},
                                           [](const Statement& s) { return s.column_value(0); }));
  if (!value) return {};
  const auto text = stored_text(*value);
  // Blankness is tested on valid UTF-8 alone; text with invalid bytes counts as a reminder text
  // and is copied.
  if (!text || (is_valid_utf8(*text) && trim_white_space(*text).empty())) return {};

  BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "reminder_seen", *text));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

Result<bool> reminder_still_due(Store& store, std::string_view task_id, UtcInstant now,
                                bool check_seen) {
  struct Row {
    SqlValue deleted, status, reminder_at, reminder_seen;
  };
  const auto row = BRINDO_TRY(store.conn.query_optional(
      "SELECT deleted, status, reminder_at, reminder_seen FROM tasks WHERE id = ?1", {task_id},
      [](const Statement& s) {
        return Row{s.column_value(0), s.column_value(1), s.column_value(2), s.column_value(3)};
      }));
  if (!row) return false;
  const auto at = instant_of(row->reminder_at);
  if (!at || row->deleted != SqlValue(std::int64_t{0}) || stored_text(row->status) != "open")
    return false;
  // A reminder for 12:01:00 is still due at 12:00:00, exactly 60 s ahead, but not at 11:59:59.
  if (at->ms > now.ms + kStillDueLeadMs) return false;
  if (!check_seen) return true;
  return row->reminder_seen != row->reminder_at;
}

bool task_live_and_open(Store& store, std::string_view task_id) {
  auto row = store.conn.query_optional(
      "SELECT status, deleted FROM tasks WHERE id = ?1", {task_id}, [](const Statement& s) {
        return s.get<std::optional<std::string>>(0).value_or(std::nullopt) ==
                   std::optional<std::string>("open") &&
               s.get<std::optional<std::int64_t>>(1).value_or(std::nullopt).value_or(0) == 0;
      });
  // Checks in turn that the query worked, that a row was found and that the row passed the test.
  return row && *row && **row;
}

}  // namespace brindo
