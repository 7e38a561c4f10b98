#pragma once
// Turning a step into a task of its own, in one transaction of kind do labelled
// Make step "<step title>" a task.

#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

// Makes a task from the live step and deletes the step. The task takes the step's title, its
// parent task's list (Next Actions in place of the Inbox when the parent has a project), project
// and area, sorts right after the parent (the parent's sort + 0.001) and is tagged with the
// parent's live contexts. A ticked step gives a done task completed at the step's done_at, or at
// the parent's creation time when the step has none. The parent may be deleted; it is not changed.
//
// Gives the new task's id. A missing or deleted step, or a parent without a row, fails with
// "Query returned no rows"; a column of the wrong type with the column-type error. On any
// failure nothing is written.
[[nodiscard]] Result<std::string> step_to_task(Store& store, std::string_view step_id);

}  // namespace brindo
