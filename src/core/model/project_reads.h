#pragma once
// Reads of projects that are not part of the sidebar: the finished list and one project's own
// record.

#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/model/sidebar.h"
#include "core/store/store.h"

namespace brindo {

// The projects of the finished list: done and dropped ones, the most recently finished first
// (completed_at compares as text, which orders RFC 3339 UTC times), those without a
// completed_at last; equal keys keep the order project_rows gave.
[[nodiscard]] Result<std::vector<ProjectRow>> finished_projects(Store& store);

// One project's own fields, as stored.
struct ProjectRecord {
  std::string id;
  std::string title;
  std::string notes;
  std::string status;
  std::optional<std::string> area_id;
  std::optional<std::string> due;

  friend bool operator==(const ProjectRecord&, const ProjectRecord&) = default;
};

// The record of project `id`, whether or not it is deleted; an unknown id fails with
// "Query returned no rows" (kind not found).
[[nodiscard]] Result<ProjectRecord> read_project_record(Store& store, const std::string& id);

}  // namespace brindo
