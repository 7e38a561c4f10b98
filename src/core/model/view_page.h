#pragma once
// The first rows of a list view with the length of the whole list, for readers that show a
// page of a long list (the assistant's list tool). Reads on the caller's connection without a
// transaction; a whole result or an error.

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/model/task_row.h"
#include "core/model/view.h"
#include "core/model/views.h"
#include "core/store/store.h"

namespace brindo {

struct ViewPage {
  std::int64_t count = 0;     // the rows `view` gives, all of them
  std::vector<TaskRow> rows;  // its first `limit` rows, in its order
};

// The same as view() cut after `limit` rows, with the full length beside it: counted in the
// same pass as the rows where the view's condition looks projects up (view_page_counts_in_pass),
// by the text index's read for a search that may use it (indexed_search_page), else with
// count(*); only the rows returned are built.
[[nodiscard]] Result<ViewPage> view_page(Store& store, const View& view, std::string_view day,
                                         std::int64_t limit);

}  // namespace brindo
