/*
 * Reads projects in two shapes: finished_projects takes the sidebar's rows of every status, keeps
 * those that are over and sorts them, while read_project_record fetches a single row straight from
 * the table.
 */
#include "core/model/project_reads.h"

#include <algorithm>

namespace brindo {

Result<std::vector<ProjectRow>> finished_projects(Store& store) {
  std::vector<ProjectRow> rows = BRINDO_TRY(project_rows(store, /*include_done=*/true));
  std::erase_if(
      rows, [](const ProjectRow& row) { return row.status != "done" && row.status != "dropped"; });
  std::stable_sort(rows.begin(), rows.end(), [](const ProjectRow& a, const ProjectRow& b) {
    // Two rows without a time compare as equal both ways, which the sort requires and which keeps
    // their order.
    if (!a.completed_at || !b.completed_at) return a.completed_at && !b.completed_at;
    return *a.completed_at > *b.completed_at;
  });
  return rows;
}

Result<ProjectRecord> read_project_record(Store& store, const std::string& id) {
  return store.conn.query_row(
      "SELECT id, title, notes, status, area_id, due FROM projects WHERE id = ?1", {id},
      [](const Statement& s) -> Result<ProjectRecord> {
        // The column numbers follow the SELECT, whose order also matches the fields of
        // ProjectRecord.
        return ProjectRecord{BRINDO_TRY(s.get<std::string>(0)),
                             BRINDO_TRY(s.get<std::string>(1)),
                             BRINDO_TRY(s.get<std::string>(2)),
                             BRINDO_TRY(s.get<std::string>(3)),
                             BRINDO_TRY(s.get<std::optional<std::string>>(4)),
                             BRINDO_TRY(s.get<std::optional<std::string>>(5))};
      });
}

}  // namespace brindo
