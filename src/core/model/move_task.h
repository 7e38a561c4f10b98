#pragma once
// Moving one task to a list, onto Today, into a project or an area, or under a context, as one
// transaction of kind do with a label for the user. A move writes only what its destination is
// about:
//   inbox, next, waiting, someday, reminders: `list` = the key. Moving to the Inbox also takes
//       a task out of its project (label Move "<t>" to Inbox, out of its project); other moves
//       keep the project. Moving to Reminders gives a task without a reminder time (missing or
//       blank) the default one. Label: Move "<t>" to <shown name of the list>.
//   today: `my_day` = today's local date; a Someday/Maybe task goes to Next Actions.
//       Label: Add "<t>" to Today.
//   project: `project_id` = the id, the task's own area is cleared; an Inbox task goes to Next
//       Actions. Label: Move "<t>" to project "<project title>".
//   area: `area_id` = the id and the task leaves its project; an Inbox task goes to Next
//       Actions. Label: Move "<t>" to <area title, shortened, unquoted>.
//   context: the link row of the task and the context is created or revived; an Inbox task
//       goes to Next Actions. Label: Tag "<t>" <context name, whole>.
// <t> is the task's title as shorten_title gives it. No move writes later, status, dates,
// flags, sort, today_sort or assignee. A move that changes nothing leaves no undo step.
//
// The destination id is not looked up: an id without a row gives an empty name in the label
// and is stored as it is. The caller holds the store for the whole call.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/model/target.h"
#include "core/store/sqlite.h"
#include "core/store/store.h"

namespace brindo {

// Moves the task. A task id without a row fails: for a list or today with "task <id> does not
// exist", for project, area and context with "Query returned no rows". A deleted task still
// moves. On any failure nothing is written.
[[nodiscard]] Status move_task(Store& store, std::string_view task_id, const Target& target);

// The project the task is in (none when its project_id is null). A task id without a row fails
// with "Query returned no rows"; a deleted task gives its project.
[[nodiscard]] Result<std::optional<std::string>> read_task_project(Connection& conn,
                                                                   std::string_view task_id);

}  // namespace brindo
