#pragma once
// The list reads two ways, for the tests and the read benchmark to compare. ReadPath::Fast is
// the program's own read. ReadPath::Plain runs the statements as built and lets SQLite evaluate
// them as they stand: each view's statement in its as-built form with the effective-list
// rewrite always applied, a list's length by reading its rows, the list counts one list at a
// time, and the sidebar rows with a count subquery per row.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/model/counts.h"
#include "core/model/sidebar.h"
#include "core/model/task_row.h"
#include "core/model/view.h"
#include "core/model/views.h"
#include "core/store/store.h"

namespace brindo {

enum class ReadPath { Fast, Plain };

[[nodiscard]] Result<std::vector<TaskRow>> view(Store& store, const View& view,
                                                std::string_view day, ReadPath path);
[[nodiscard]] Result<std::vector<TaskRow>> completed(Store& store, const View& view,
                                                     std::string_view day, ReadPath path);
[[nodiscard]] Result<std::int64_t> view_length(Store& store, const View& view, std::string_view day,
                                               ReadPath path);
[[nodiscard]] Result<ViewCounts> view_counts(Store& store, std::string_view day, ReadPath path);
[[nodiscard]] Result<std::vector<ProjectRow>> area_rows(Store& store, ReadPath path);
[[nodiscard]] Result<std::vector<ProjectRow>> context_rows(Store& store, std::string_view day,
                                                           ReadPath path);
[[nodiscard]] Result<std::vector<ProjectRow>> project_rows(Store& store, bool include_done,
                                                           ReadPath path);
[[nodiscard]] Result<SidebarRows> read_sidebar(Store& store, std::string_view day, ReadPath path);

}  // namespace brindo
