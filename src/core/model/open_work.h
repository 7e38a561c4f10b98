#pragma once
// Every count of open work the sidebar shows, from one read of the live open tasks: the list
// lengths and the overdue count, the open tasks per area, the context links of current next
// actions per context, and the open and Next tasks per project.
//
// Counting each of these with its own statement makes SQLite look up a task's project, and its
// project's next-action row, once per task and per count. Here the parts of each condition that
// read only the task are computed by SQLite in the one pass (the same SQL fragments the list
// views use), and the parts that read the project or the next-action row are tested in C++
// against the live projects and the per-project next-action pass, each read once, with SQLite's
// comparison rules (sql_compare.h). The live context links are read once and joined by task id.
// The results equal those of view_counts, area_rows, context_rows and project_rows.

#include <cstdint>
#include <string>
#include <string_view>
#include "core/base/error.h"
#include "core/model/counts.h"
#include "core/store/sql_compare.h"
#include "core/store/store.h"

namespace brindo {

struct ProjectOpenCounts {
  std::int64_t open = 0;  // open tasks, any list
  std::int64_t next = 0;  // of which filed in Next Actions (the stored list)
};

// Counts by id; ids stored as blobs are left out (the sidebar rows read text ids only).
struct OpenWork {
  ViewCounts lists;
  TextMap<std::int64_t> areas;
  TextMap<std::int64_t> contexts;
  TextMap<ProjectOpenCounts> projects;
};

// What count_open_work counts: everything, or the list lengths alone (`areas`, `contexts` and
// `projects` then stay empty and the context links are not read).
enum class OpenWorkScope { Everything, ListsOnly };

// The counts for `day` (the local date of today), read on the caller's connection without a
// transaction; the first read error ends it.
[[nodiscard]] Result<OpenWork> count_open_work(Store& store, std::string_view day,
                                               OpenWorkScope scope = OpenWorkScope::Everything);

}  // namespace brindo
