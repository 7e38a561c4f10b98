#pragma once
// Which reminders fall due, and their seen mark. A task's reminder is pending while its
// `reminder_at` text differs from `reminder_seen` (NULL-safe): marking it seen copies the text,
// and any new `reminder_at` text (an edit, a move-on, completing a repeating task) makes it
// pending again. Nothing here shows anything.
//
// All operations run on the store's connection with the store lock held by the caller.
// Unreadable reminder times are skipped, never reported.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/store.h"
#include "core/time/date_time.h"

namespace brindo {

// A reminder still counts as due this long before its time (reminder_still_due).
inline constexpr std::int64_t kStillDueLeadMs = 60'000;

// One reminder to show now.
struct DueReminder {
  std::string id;     // the task id
  std::string title;  // the task title
  UtcInstant at;      // the instant its `reminder_at` names

  bool operator==(const DueReminder&) const = default;
};

// The pending reminders of open, live tasks whose instant lies in (since, now]: an instant equal
// to `since` is not reported, one equal to `now` is. Earliest first; equal instants keep the
// order in which the query found them.
[[nodiscard]] Result<std::vector<DueReminder>> due_reminders(Store& store, UtcInstant since,
                                                             UtcInstant now);

// Marks the task's reminder seen: one "quiet" transaction "Reminder seen" (not undoable) sets
// `reminder_seen` to the `reminder_at` text exactly as stored. A missing task, or one without
// a reminder text (NULL, blank, not text), is left alone without error.
[[nodiscard]] Status mark_reminder_seen(Store& store, std::string_view task_id);

// Whether a reminder shown earlier should stay on screen: the task exists, is open and not
// deleted, its `reminder_at` names an instant no later than now + 60 s, and, when
// `check_seen`, it has not been marked seen (`reminder_seen` NULL or another text). A missing
// task gives false.
[[nodiscard]] Result<bool> reminder_still_due(Store& store, std::string_view task_id,
                                              UtcInstant now, bool check_seen);

// Whether a snoozed reminder may come back: the task exists, its status is "open" and it is not
// deleted (a NULL `deleted` counts as not deleted). A missing task or a failed read gives false.
[[nodiscard]] bool task_live_and_open(Store& store, std::string_view task_id);

}  // namespace brindo
