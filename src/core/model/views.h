#pragma once
// Reading the list views and the completed items under a list. Both only read, on the caller's
// connection, without a transaction, and give a whole list or an error, never part of one.
//
// The reads skip the effective-list rewrite when no live task is given to anyone (the rewrite
// cannot change a row then) and run the statements of view_sql.h (the next-action rule once
// per project, index-first filters); a search that may use the text index reads in two steps
// instead (indexed_search.h). The tests compare them with each list's rule read plainly
// (tests/core/model/read_paths.h).

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/model/task_row.h"
#include "core/model/view.h"
#include "core/model/view_sql.h"
#include "core/store/store.h"

namespace brindo {

// The tasks of `view` in its order, for the local day `day` ("YYYY-MM-DD"). Today and
// Scheduled read where reminders show first; its error is the view's error. An id that names
// no live row gives an empty list or what matches, not an error.
[[nodiscard]] Result<std::vector<TaskRow>> view(Store& store, const View& view,
                                                std::string_view day);

// The done tasks that the list of `view` shows under its open items, newest first, at most
// 100. Scheduled, logbook, project and search show none: the result is empty and nothing is
// read.
[[nodiscard]] Result<std::vector<TaskRow>> completed(Store& store, const View& view,
                                                     std::string_view day);

// The statement of `view`, rewritten where some live task is given to someone, and its
// arguments.
struct PreparedView {
  std::string sql;  // the statement text as it runs
  std::string arg;  // ?2: the id or the search pattern; unused when !takes_arg
  bool takes_arg = false;
};
// With `page_limit` > 0, the statement of the view's first `page_limit` rows
// (view_page_statement).
[[nodiscard]] Result<PreparedView> prepare_view(Store& store, const View& view,
                                                std::int64_t page_limit = 0);

// True when some live task has a non-empty assignee, so that the effective list can differ
// from the stored one.
[[nodiscard]] Result<bool> any_live_assignee(Store& store);

// True when a search for `query` may take its candidates from the text index: the term (the
// query without "%" and "_") is valid UTF-8 without NUL and at least three characters long,
// the index's shortest piece, and no live area's title matches it (tasks are found by their
// area's title only by reading them all).
[[nodiscard]] Result<bool> search_uses_text_index(Store& store, std::string_view query);

// Where reminders show, as the views need it (the `today` and `scheduled` switches).
[[nodiscard]] Result<ReminderSwitches> read_reminder_switches(Store& store);

}  // namespace brindo
