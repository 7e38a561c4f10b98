#pragma once
// The JSON objects the tools answer with: the task summary (only what is set on a task), the
// step, project, area, context and file objects, and the list counts. Members may be added in
// any order: the server writes every object with its keys sorted.

#include <vector>

#include "core/base/json.h"
#include "core/model/attachments_list.h"
#include "core/model/counts.h"
#include "core/model/sidebar.h"
#include "core/model/task_detail.h"
#include "core/model/task_row.h"

namespace brindo {

// id, title and list always; the rest only when set: status (when not "open"), project, area,
// due, start, today, waiting_for, starred, urgent, later (a project task waiting behind the
// project's shown next action), contexts, repeats, steps ("done/total"), completed_at.
Json task_summary_json(const TaskRow& row);

// id, title, done.
Json step_json(const StepInfo& step);

// id, name, status (null when none), open_tasks, area (the area's name, null when the project
// has none or its area is not among `areas`).
Json project_json(const ProjectRow& project, const std::vector<ProjectRow>& areas);

// id, name.
Json area_json(const ProjectRow& area);

// id, name, open.
Json context_json(const ProjectRow& context);

// id, name, size.
Json file_json(const AttachmentInfo& file);

// One integer per list: inbox, today, next, waiting, scheduled, someday, reminders, starred,
// overdue.
Json counts_json(const ViewCounts& counts);

}  // namespace brindo
