#pragma once
// Soft deletion: the row stays and its `deleted` field becomes 1 through the change log, so the
// deletion syncs like any other change and Undo brings the row back. Each call is one
// transaction of kind do; a failure rolls all of it back.
//
// What hangs on a deleted item changes only as follows:
//   - task: nothing (its steps, attachments, context links and completions stay as they are);
//   - project: its open live tasks are deleted with it; done and dropped ones keep project_id;
//   - area: its live tasks and live projects, whatever their status, get area_id = null;
//   - context: its live task links are deleted;
//   - any other kind: nothing.
// An item that is already deleted, with nothing live pointing at it, writes nothing and leaves
// no undo step.
//
// The caller holds the store for the whole call: the title and the rows to change are read
// before the transaction begins.

#include <string_view>

#include "core/base/error.h"
#include "core/store/entity.h"
#include "core/store/store.h"

namespace brindo {

// Deletes one task. Label: Delete "<title>". A missing task fails with
// "task <id> does not exist".
[[nodiscard]] Status delete_task(Store& store, std::string_view task_id);

// Deletes an area, project, context (or any kind with a title) with the changes above.
// Label: Delete "<title>", for a project with open tasks followed by " and its task" (one) or
// " and its <n> tasks". A kind without the naming field (`title`; `name` for a context) fails
// with "<kind> has no field <field>" before anything is begun; a missing row fails with
// "<kind> <id> does not exist".
[[nodiscard]] Status delete_item(Store& store, EntityKind kind, std::string_view id);

}  // namespace brindo
