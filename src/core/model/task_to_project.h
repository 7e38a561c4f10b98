#pragma once
// Turning a task that needs more than one action into a project, in one transaction of kind do
// labelled Make "<title>" a project.

#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

// Makes a new active project from the live task: its title and notes, its area (its own, else
// its project's area, read whether that project is deleted or not) and its due day; sort = now
// in seconds, so it comes after the existing projects. Each live step of the task becomes a
// task of the new project in Next Actions with sort 1, 2, 3... in the steps' order; a ticked
// step gives a done task completed at the step's done_at (the task's creation time when the
// step has none). Every new task is tagged with the task's live contexts. The steps and the
// task are deleted; the task's other fields and attachments stay on it.
//
// Gives the project's id. A task id without a live row fails with "Query returned no rows", as
// does a task without an area whose project id names no project row; nothing is written then.
[[nodiscard]] Result<std::string> task_to_project(Store& store, std::string_view task_id);

}  // namespace brindo
