#pragma once
// Putting a task inside another as steps, in one transaction of kind do labelled
// Make "<task>" a step of "<target>".

#include <string_view>

#include "core/base/error.h"
#include "core/store/sqlite.h"
#include "core/store/store.h"

namespace brindo {

// Turns the live task into steps at the end of the live target's steps: first a step titled
// with the task's whole title (ticked, at the task's completed_at, when its status is exactly
// "done"), then the task's live steps as they are. The task's due day ("was due <day>") and its
// trimmed notes go into the target's notes as a block headed "<title>:", after the target's
// notes (trailing white space dropped) and a blank line; with neither, the target's notes are
// not written. The task's live attachments move to the target: only their task_id changes, so
// their files stay where their path says. The task is deleted; its contexts, steps and other
// fields stay on it.
//
// Fails, writing nothing, with "a task can't go inside itself" for the same id (before any
// read), with "Query returned no rows" for a missing or deleted task or target, with
// "\"<title>\" repeats, and a step can't repeat" for a task with a repeat rule, and with the
// column-type error for a column of the wrong type.
[[nodiscard]] Status task_into(Store& store, std::string_view task_id, std::string_view target_id);

}  // namespace brindo
