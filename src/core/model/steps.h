#pragma once
// The checklist of a task: adding, renaming, ticking, deleting and ordering its steps. A task's
// live steps are its `steps` rows with deleted = 0, shown "ORDER BY sort, created_at".
//
// Each change is one transaction of kind do labelled with the step's title as it was before
// the change; a failure rolls it back and nothing is stored. update_step and reorder_steps open
// no transaction when they have nothing to do. The caller holds the store for the whole call.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

// The task of the live step `step_id`; a missing or deleted step fails with "Query returned no
// rows".
[[nodiscard]] Result<std::string> step_task_id(Connection& conn, std::string_view step_id);

// The largest sort of the task's live steps, or 0 when it has none: the base for steps added
// after the others.
[[nodiscard]] Result<double> max_step_sort(Connection& conn, std::string_view task_id);

// A new last step of `task_id` (sort = the highest live sort + 1, so the first one gets 1),
// titled with `title` trimmed of white space. Neither the task nor a non-empty title is
// checked. Label: Add step "<title>". Gives the new step's id.
[[nodiscard]] Result<std::string> add_step(Store& store, std::string_view task_id,
                                           std::string_view title);

// Renames the step (title trimmed) and/or ticks it (done_at = now) or unticks it (done_at =
// null). Label, with the old title: Rename step "..." when a title is given, else Check step
// "..." or Uncheck step "...". With neither a title nor a done value it succeeds at once.
// A missing step fails with "step <id> does not exist".
[[nodiscard]] Status update_step(Store& store, std::string_view step_id,
                                 std::optional<std::string_view> title, std::optional<bool> done);

// Deletes the step (deleted = 1). Label: Delete step "<title>".
[[nodiscard]] Status delete_step(Store& store, std::string_view step_id);

// Numbers the task's live steps 1, 2, 3... in the order of `step_ids`, writing only the sorts
// that change, in one transaction labelled "Reorder steps". The list must have as many ids as
// the task has live steps and name only those steps, else it fails with "those are not this
// task's steps" and writes nothing; the present order writes nothing and opens no transaction.
// A list that repeats one id and leaves out another passes; the repeated step ends with the
// number of its last position and the left-out one keeps its sort.
[[nodiscard]] Status reorder_steps(Store& store, std::string_view task_id,
                                   const std::vector<std::string>& step_ids);

}  // namespace brindo
