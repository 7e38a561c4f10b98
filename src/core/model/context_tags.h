#pragma once
// Tagging a task with a context. The link is a `task_contexts` row whose id is the task id,
// ":" and the context id, so that two devices tagging the same pair write the same row and a
// tag put back after an untag revives that row. A link is in force while deleted = 0.

#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

// The id of the link between a task and a context: "<task id>:<context id>".
std::string task_context_id(std::string_view task_id, std::string_view context_id);

// Puts the context on the task (`on`) or takes it off, in one transaction of kind do labelled
// Tag "<task title>" <context name> (or Untag ...; the name whole and unquoted). Missing rows
// read as empty texts for the label.
//   on: writes the link (reviving a deleted one) and moves a task in the Inbox to Next
//       Actions. A task id without a row fails with "Query returned no rows"; nothing stays.
//   off: sets a link row that exists (deleted or not) to deleted = 1; a missing link is no
//       error. The task's list is never changed.
// A call that changes nothing leaves no undo step.
[[nodiscard]] Status set_context(Store& store, std::string_view task_id,
                                 std::string_view context_id, bool on);

}  // namespace brindo
