#pragma once
// The search view read through the text index in two steps: the matching tasks with the keys of
// the search's order, chosen and ordered here, then the rows of the chosen ones only. It gives
// the rows the search statement gives (view_statement of the search with its text index), in
// the same order, with the same ties broken by rowid.

#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/model/task_row.h"
#include "core/store/store.h"

namespace brindo {

// The search's rows for the LIKE pattern `pattern` (search_pattern of the query), at most the
// view's limit. Precondition: search_uses_text_index holds for the query, so that no live
// area's title matches. Both steps read one snapshot, inside a savepoint that nests in the
// caller's transaction; it only reads. Fails with the database error.
[[nodiscard]] Result<std::vector<TaskRow>> indexed_search(Store& store, std::string_view pattern);

// The search's first `row_limit` rows (none when it is 0 or less) with the length of the whole
// search, as indexed_search gives them; only the rows returned are built. Same precondition,
// snapshot and errors.
struct IndexedSearchPage {
  std::int64_t count = 0;
  std::vector<TaskRow> rows;
};
[[nodiscard]] Result<IndexedSearchPage> indexed_search_page(Store& store, std::string_view pattern,
                                                            std::int64_t row_limit);

}  // namespace brindo
