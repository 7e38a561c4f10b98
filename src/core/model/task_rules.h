#pragma once
// Placement rules that editing and moving a task share, each run inside an open transaction
// after the edit's own fields are written, and the small readers of a task's stored state.
//
// The readers run on the store's connection (inside a transaction they see its writes); each
// fails with "Query returned no rows" when the task row does not exist and with the column
// type error when a column holds something other than text or NULL.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/model/task_list.h"
#include "core/store/txn.h"

namespace brindo {

struct TaskListAndProject {
  StoredList list;
  std::optional<std::string> project_id;
};

[[nodiscard]] Result<std::optional<std::string>> read_task_recurrence(Connection& conn,
                                                                      std::string_view task_id);
[[nodiscard]] Result<std::optional<std::string>> read_task_due(Connection& conn,
                                                               std::string_view task_id);
[[nodiscard]] Result<TaskListAndProject> read_task_list_and_project(Connection& conn,
                                                                    std::string_view task_id);

// Puts the task on `list`.
[[nodiscard]] Status set_task_list(Txn& txn, std::string_view task_id, TaskList list);

// Gives the task the default reminder of its due date (default_reminder_at) when its
// reminder is NULL or only white space; a reminder that is present is never changed.
[[nodiscard]] Status task_reminder_and_due(Txn& txn, std::string_view task_id);

// Settles whether the task keeps its project or its area, after `area_id` and/or
// `project_id` were written (`area_given`, `project_given`). `old_project_id` is the project
// before the change. With a project: giving a project clears the task's own area (the
// project's shows instead); giving only an area takes the task out of its project. Without a
// project after `project_id` alone was given (the task left its project): the task takes the
// old project's area when that has one; a missing old project row fails with
// "Query returned no rows".
[[nodiscard]] Status task_project_and_area(Txn& txn, std::string_view task_id,
                                           const std::optional<std::string>& old_project_id,
                                           bool area_given, bool project_given);

// After the task was marked later (`later` = 1): when it would still be shown as its
// project's next action, marks the next candidate after it in project order (wrapping to the
// first) as a next action (`later` = 0). Candidates are the project's other open, undated,
// started tasks in Next Actions or the Inbox. Writes nothing when another task already is
// the shown next action or no candidate exists. "Started" is judged by SQLite's local date.
[[nodiscard]] Status bring_up_next_action(Txn& txn, std::string_view task_id);

}  // namespace brindo
