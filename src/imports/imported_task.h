#pragma once
// One task record in the Microsoft To Do shape becomes store rows inside the import's open
// transaction: a task with its context link and steps, or a project whose checklist items
// become its next actions. Keys read: "title", "status", "importance", "body"."content",
// "dueDateTime", "isReminderOn", "reminderDateTime", "completedDateTime", "createdDateTime",
// "checklistItems" (items: "displayName", "isChecked", "checkedDateTime"). Missing keys, or keys
// of another JSON type, count as absent.

#include <optional>
#include <string>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/recur/recurrence.h"
#include "core/store/txn.h"
#include "imports/source_list.h"

namespace brindo {

// Where the tasks of one list go.
struct ImportTarget {
  std::string list;  // "inbox", "next", "waiting" or "someday"
  std::optional<std::string> area_id;
  std::optional<std::string> project_id;
  std::optional<std::string> context_id;
};

// Creates the task (fields in a fixed order; a given "createdDateTime" is kept as the creation
// time), its link to the target's context (id "<task id>:<context id>") and one step per
// checklist item (sort 0, 1, 2 ...). Counts the task in tasks_open or tasks_done. Gives the new
// task's id or the first error of the store, after which the transaction must be dropped.
[[nodiscard]] Result<std::string> import_task(Txn& txn, const Json& record,
                                              const ImportTarget& target, double sort,
                                              const std::optional<Recurrence>& recurrence,
                                              ImportReport& report);

// Creates a project from the record (no area, no importance or reminder) and one task in
// "next" of it per checklist item, a ticked item as a done task. Counts the project and each
// task. Gives the project's id or the first error of the store.
[[nodiscard]] Result<std::string> import_task_as_project(Txn& txn, const Json& record, double sort,
                                                         ImportReport& report);

}  // namespace brindo
