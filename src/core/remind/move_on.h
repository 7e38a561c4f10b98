#pragma once
// Moving the repeating tasks of the Reminders list on: a habit nudge whose due day has passed
// jumps to the first day of its series that is today or later, and its reminder time and start
// date shift by the same number of days. The moved `reminder_at` is a new text, so the reminder
// is pending again and fires when a check's window first contains its new instant.
//
// Runs on the store's connection with the store lock held by the caller. Unreadable data is
// skipped: a task whose rule or due day does not read, whose rule does not advance, or that
// would need 2,000 steps or more keeps its dates.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/recur/recurrence.h"
#include "core/store/store.h"
#include "core/time/civil_date.h"

namespace brindo {

// A plan is dropped when this many steps of its rule are taken: at most 1,999 steps move a task.
inline constexpr int kMoveOnStepLimit = 2000;

// One open repeating task of the Reminders list.
struct RepeatingReminder {
  std::string id;
  std::string title;
  Recurrence rule;
  CivilDate due;                           // the first ten characters of `due`
  std::optional<std::string> reminder_at;  // NULL, or a value that is not text: nullopt
  std::optional<std::string> defer_until;
};

// What move_reminders_on writes for one task.
struct MoveOnPlan {
  std::string id;
  std::optional<std::string> reminder_at;
  std::optional<std::string> defer_until;
  CivilDate new_due;
  std::int64_t shift_days = 0;  // new_due minus the old due day

  bool operator==(const MoveOnPlan&) const = default;
};

// The open, live tasks of the Reminders list with a readable repeat rule and a readable due day
// (its first ten characters "YYYY-MM-DD") earlier than `today`; with no `today`, all of them.
// In query order.
[[nodiscard]] Result<std::vector<RepeatingReminder>> repeating_reminders_before(
    Store& store, std::optional<CivilDate> today);

// The plans for those rows: each due day steps along its rule while it is before `today`. A
// rule that fails, does not advance, or reaches kMoveOnStepLimit steps drops its row. Rows
// already on or after `today` give a plan with a shift of 0.
std::vector<MoveOnPlan> next_reminder_dates(std::span<const RepeatingReminder> rows,
                                            const CivilDate& today);

// `text` with its leading "YYYY-MM-DD" moved by `days` and the rest (a time, seconds, an
// offset) kept byte for byte: "2025-01-31T09:00" + 1 is "2025-02-01T09:00". nullopt when the
// text does not start with a date or the result leaves years 1..9999.
std::optional<std::string> shift_date_text(std::string_view text, std::int64_t days);

// Moves the tasks on in one "quiet" transaction "Move reminders on" (not undoable): `due`
// becomes the new day, `reminder_at` and `defer_until` shift when shift_date_text reads them
// (otherwise they keep their text). Gives the number of plans; 0 without any transaction when
// there is none. With no `today` every task is considered and today is the store clock's
// local date. Store errors roll everything back.
[[nodiscard]] Result<std::size_t> move_reminders_on(Store& store, std::optional<CivilDate> today);

}  // namespace brindo
