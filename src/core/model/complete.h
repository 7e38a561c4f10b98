#pragma once
// Completing and reopening a task, each one transaction of kind do.
//
// A repeating task with a due date is not marked done: the finished occurrence is recorded as
// a `completions` row (id "<task id>:<due text as stored>", so two devices completing the same
// occurrence write the same row) and the task moves on to the rule's next date after its old
// due date (not after today). Its start date and reminder move by the same number of days,
// its ticked steps are unticked (their `done_at` stays) and it leaves Today's picked list.
// Every other task becomes done with `completed_at` = now.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

// Label Complete "<title>". Errors roll everything back: a rule that does not read (the JSON
// reader's message), a due text that is not "YYYY-MM-DD" (the date reader's message), the
// errors of the next-date computation, "date out of range" when a moved date would leave
// years 1..9999, and "task <id> does not exist" for a missing task.
[[nodiscard]] Status complete(Store& store, std::string_view task_id);

// The occurrence a caller means to complete, as it saw the task: open, with the due day `due`
// (none: no due date).
struct SeenOccurrence {
  std::optional<std::string> due;
};

// As complete(), for the occurrence the caller saw. When that occurrence was completed already
// (the task is no longer open, or it repeats and its due day has moved on from `seen.due`),
// nothing is stored and the answer is false: a second click, or a second window, completing
// the same occurrence again never skips the next one or stamps a new completion time.
[[nodiscard]] Result<bool> complete_seen(Store& store, std::string_view task_id,
                                         const SeenOccurrence& seen);

// Label Reopen "<title>". Sets `status` "open" and clears `completed_at`, whatever the task's
// status was; nothing else changes. "task <id> does not exist" for a missing task.
[[nodiscard]] Status reopen(Store& store, std::string_view task_id);

}  // namespace brindo
