#pragma once
// The sidebar's rows: areas, contexts and projects, each with its count of open work, in the
// one row shape ProjectRow (areas and contexts fill only id, name, open and icon). They only
// read, on the caller's connection, without a transaction; an error gives no rows.
//
// The names and the counts are read with separate grouped statements and joined here (the tests
// compare them with one statement holding a count subquery per row).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/model/counts.h"
#include "core/model/views.h"
#include "core/store/store.h"

namespace brindo {

struct ProjectRow {
  std::string id;
  std::string name;
  std::int64_t open = 0;
  std::optional<std::string> area_id;       // projects only
  std::optional<std::string> status;        // projects only
  bool stalled = false;                     // active with no open task filed in Next Actions
  std::string created_at;                   // empty for areas and contexts
  std::optional<std::string> completed_at;  // projects only
  std::optional<std::string> icon;

  friend bool operator==(const ProjectRow&, const ProjectRow&) = default;
};

// Keys id, name, open, area_id, status, stalled, created_at, completed_at, icon.
Json to_json(const ProjectRow& row);

// The live areas by title (ASCII case ignored); `open` counts every live open task of the area,
// directly or through its live project, any list, started or not.
[[nodiscard]] Result<std::vector<ProjectRow>> area_rows(Store& store);

// The live contexts by sort, then name; `open` counts the live links to open started next
// actions (up) whose effective list is Next Actions or the Inbox and whose project row (live or
// deleted) is active, or absent. `day` is the local date of today.
[[nodiscard]] Result<std::vector<ProjectRow>> context_rows(Store& store, std::string_view day);

// The live projects, active first, then someday, then the rest, each by sort, then title; with
// `include_done` false only active and someday ones. `open` counts the project's open tasks
// (any list); `stalled` is true for an active project without an open task filed in Next.
[[nodiscard]] Result<std::vector<ProjectRow>> project_rows(Store& store, bool include_done);

// Everything the sidebar counts and lists for `day`: the list counts and the context, area and
// project rows (active and someday projects), as view_counts, context_rows, area_rows and
// project_rows give them, all counted in one pass over the open tasks (open_work.h).
struct SidebarRows {
  ViewCounts counts;
  std::vector<ProjectRow> contexts;
  std::vector<ProjectRow> areas;
  std::vector<ProjectRow> projects;

  friend bool operator==(const SidebarRows&, const SidebarRows&) = default;
};

[[nodiscard]] Result<SidebarRows> read_sidebar(Store& store, std::string_view day);

}  // namespace brindo
