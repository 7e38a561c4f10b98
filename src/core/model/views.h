#pragma once
// Reading the list views and the completed items under a list. Both only read, on the caller's
// connection, without a transaction, and give a whole list or an error, never part of one.
//
// Two paths give the same rows. ReadPath::Fast skips the effective-list rewrite when no live
// task is given to anyone (the rewrite cannot change a row then), runs the statements in
// their fast form (SqlForm::Fast: the next-action rule once per project, index-first filters)
// and reads a list's length with count(*) (the sidebar counts with one pass over the open
// tasks, open_work.h); ReadPath::Plain runs the statements exactly as built, the rewrite always
// applied. Plain exists to check and measure Fast against.

#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/model/task_row.h"
#include "core/model/view.h"
#include "core/model/view_sql.h"
#include "core/store/store.h"

namespace brindo {

enum class ReadPath { Fast, Plain };

// The statements each path runs: the fast form on the fast path, as built on the plain one.
inline SqlForm sql_form(ReadPath path) {
  return path == ReadPath::Fast ? SqlForm::Fast : SqlForm::AsBuilt;
}

// The tasks of `view` in its order, for the local day `day` ("YYYY-MM-DD"). Today and
// Scheduled read where reminders show first; its error is the view's error. An id that names
// no live row gives an empty list or what matches, not an error.
[[nodiscard]] Result<std::vector<TaskRow>> view(Store& store, const View& view,
                                                std::string_view day,
                                                ReadPath path = ReadPath::Fast);

// The done tasks that the list of `view` shows under its open items, newest first, at most
// 100. Scheduled, logbook, project and search show none: the result is empty and nothing is
// read.
[[nodiscard]] Result<std::vector<TaskRow>> completed(Store& store, const View& view,
                                                     std::string_view day,
                                                     ReadPath path = ReadPath::Fast);

// The statement of `view` with the rewrite applied as `path` decides, and its arguments
// bound (used by view, view_length and the checks of the fast path).
struct PreparedView {
  std::string sql;  // the statement text as it runs
  std::string arg;  // ?2: the id or the search pattern; unused when !takes_arg
  bool takes_arg = false;
};
[[nodiscard]] Result<PreparedView> prepare_view(Store& store, const View& view,
                                                ReadPath path = ReadPath::Fast);

// True when some live task has a non-empty assignee, so that the effective list can differ
// from the stored one.
[[nodiscard]] Result<bool> any_live_assignee(Store& store);

// Where reminders show, as the views need it (the `today` and `scheduled` switches).
[[nodiscard]] Result<ReminderSwitches> read_reminder_switches(Store& store);

}  // namespace brindo
