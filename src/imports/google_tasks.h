#pragma once
// Google Tasks as Google Takeout exports it (Tasks.json), turned into lists of task records in
// the Microsoft To Do shape, so that the Google import shares the writer, the list rules and
// the import map with the To Do imports.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "imports/source_list.h"

namespace brindo {

inline constexpr std::string_view kNotGoogleTasksExport =
    "This is not Google's Tasks export. Go to takeout.google.com, pick only Tasks, then choose "
    "the zip Google sends.";

// One SourceList per task list of the export ("items"), named by its trimmed title ("My Tasks"
// when blank; a repeated name gets " (2)", " (3)" ...). Deleted tasks are left out; the others
// come in Google's "position" order. Google's one level of sub-tasks becomes the checklist of
// the parent; links are added to the notes; a task without a title takes the first line of its
// notes (80 characters at most), else "Untitled" when it has steps, else it is left out.
// Fails with kNotGoogleTasksExport when the value has no "items" array.
//
// The reading grows with the export and no faster: each task is looked at a few times (and
// sorted once per list), a sub-task is found through its parent's id, and a list's name is
// made unique with a few look-ups however many lists share its title. `counts`, when given,
// receives the steps taken, so that tests can hold the work to the size of the export.
struct GoogleReadCounts {
  std::uint64_t steps = 0;  // tasks looked at and list names tried (the sort not counted)
};
[[nodiscard]] Result<std::vector<SourceList>> read_google_tasks_json(
    const Json& value, GoogleReadCounts* counts = nullptr);

// A sub-task as a checklist item: "displayName", "isChecked", "checkedDateTime"; nothing when
// its trimmed title is empty.
std::optional<Json> google_subtask_to_step(const Json& subtask);

}  // namespace brindo
