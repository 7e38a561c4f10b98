#pragma once
// Folding a project into another project as one task, in one transaction of kind do labelled
// Move project "<project>" into "<target>".

#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/sqlite.h"
#include "core/store/store.h"

namespace brindo {

// Turns the live project into one task of the live target project, in Next Actions after the
// target's tasks, with the project's title, due day and creation time.
//
// The project's tasks (dropped ones excepted: they stay in the deleted project) are read open
// first, then done, each by sort and creation time:
//   - an open task with a repeat rule moves on into the target as it is;
//   - every other task becomes a step of the new task, ticked when its status is "done" (with
//     its completed_at as done_at), titled with its title and " (waiting on <name>)" when it
//     waits on someone, and is deleted.
// What a folded task carried beyond its title goes into the new task's notes as one block
//     <title>:
//     was due <day>
//     <its notes, trimmed>
//     [x] <ticked step>
//     [ ] <open step>
// (lines without content left out, no block when none remain). The notes are the project's
// notes trimmed, a blank line, then the blocks separated by blank lines. The project is
// deleted.
//
// Gives the new task's id. The same id for both fails with "a project can't go inside itself"
// before anything is read; a missing or deleted project or target fails with "Query returned no
// rows". On any failure nothing is written.
[[nodiscard]] Result<std::string> project_into(Store& store, std::string_view project_id,
                                               std::string_view target_id);

// One more than the largest sort of the project's live tasks (any status), or 1 for none: the
// sort that puts a new task last in the project.
[[nodiscard]] Result<double> next_sort_in_project(Connection& conn, std::string_view project_id);

}  // namespace brindo
