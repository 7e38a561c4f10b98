#pragma once
// Capture: a title becomes a new task in one undoable transaction of kind do labelled
// Add "<shortened title>", written as one run of change rows (created_at, title, list, sort,
// the placement's fields, the extra fields in key order, deleted) and, when the placement names
// a context, the task's first context tag.
//
// The caller holds the store for the whole call. Every refusal comes before anything is
// written; a failure after the transaction began rolls all of it back.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/wall_clock.h"
#include "core/model/placement.h"
#include "core/store/store.h"

namespace brindo {

// Extra task fields by column name, walked in ascending byte order of the names. Accepted:
// assignee, defer_until, due, notes, recurrence, reminder_at, waiting_for (text) and
// important, later, urgent (flags: true, false, 0 or 1). A null value is skipped.
using TaskFields = std::map<std::string, Json>;

// Creates a task titled with `title` trimmed of white space, placed by `placement`, with the
// extra fields. Gives the new task's id. Checks, in this order:
//   - the first key (in key order) that is not accepted: "task field <key> cannot be set when
//     adding" (also the columns set here: title, list, sort, my_day, area_id, project_id, and
//     status);
//   - the first value of the wrong type: "task field <key> needs text" or
//     "task field <key> needs true or false";
//   - an empty trimmed title: "empty title";
//   - a recurrence text that is not a repeat rule: the JSON reader's message;
//   - a list other than inbox, next, waiting, someday, reminders: "unknown list <list>".
// A task placed in the Reminders list gets the daily rule unless a recurrence is given (even
// null), and a reminder time (default_reminder_at of the due text) and due day unless a
// non-blank reminder_at is given. A repeating task gets today's local date as due when it has
// none, and goes to Next Actions when placed in the Inbox or in no list. With no list, a task
// placed in a project, area, context or on Today goes to Next Actions, else to the Inbox.
[[nodiscard]] Result<std::string> create_task(Store& store, const Placement& placement,
                                              std::string_view title, const TaskFields& extra);

// create_task without extra fields.
[[nodiscard]] Result<std::string> capture(Store& store, std::string_view title,
                                          const Placement& placement);

// capture under `id`, a new task id (a UUID) the caller chose before sending it. When a task
// with that id exists already, deleted or not, nothing is written and `id` is given back: a
// capture sent again because its answer was lost stores one task and one undo step. An id that a
// row of another kind holds, deleted or not, is refused: "id <id> names an existing <kind>".
[[nodiscard]] Result<std::string> capture_as(Store& store, std::string_view id,
                                             std::string_view title, const Placement& placement);

// The default reminder time, "YYYY-MM-DDTHH:MM" in local time by `clock`: 09:00 of the due
// day when the first ten bytes of `due` are a "YYYY-MM-DD" day after today, else the next full
// hour after now (10:35 and 10:00 both give 11:00; 23:20 gives 00:00 of the next day), taken
// after adding the hour to the instant, so that summer time changes are honoured.
std::string default_reminder_at(const WallClock& clock, std::optional<std::string_view> due);

}  // namespace brindo
