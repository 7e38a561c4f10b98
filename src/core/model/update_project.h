#pragma once
// Editing a project: title, notes, due date, area, manual position and status, in one
// transaction of kind do. The status decides the undo label and keeps `completed_at` in step:
// "done" stamps it with now, any other status text clears it.

#include <string_view>

#include "core/base/error.h"
#include "core/model/field_changes.h"
#include "core/store/store.h"

namespace brindo {

// Applies `changes` to the project `project_id`, writing the fields in key order. Accepted
// keys and values: `area_id` and `due` (text or null), `notes`, `status` and `title` (text;
// any status text and an empty title pass), `sort` (a number).
//
// Labels, with the title before the change: Complete project "<title>" (status "done"),
// Activate project (status "active"), Move project "<title>" to Someday (status "someday"),
// Drop project (status "dropped"), else Edit project "<title>".
//
// Fails before anything is written with "project field <key> is not editable" for the first
// other key, and with "project field <key> needs ..." for a value of the wrong type. A missing
// project with at least one change fails with the store's "project <id> does not exist" and
// writes nothing. An empty map writes nothing and leaves no undo step.
[[nodiscard]] Status update_project(Store& store, std::string_view project_id,
                                    const FieldChanges& changes);

}  // namespace brindo
