#pragma once
// Two repairs of stored data that the desktop application runs right after opening the store,
// in this order. Each writes through an ordinary transaction of kind do, so a fix that changes
// something is one undoable step under its own label and is synced like any other change.

#include <cstdint>
#include <iosfwd>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

inline constexpr std::string_view kMoveOutOfInboxLabel =
    "Move project and repeating tasks out of the Inbox";
inline constexpr std::string_view kAdoptManualOrderLabel = "Keep the list order as your own order";

// The live Inbox tasks that have a project or a repeat rule; the read index
// tasks_inbox_misfiled holds exactly these rows, so a start with nothing to move reads nothing.
inline constexpr const char* kMisfiledInboxTasksSql =
    "SELECT id FROM tasks WHERE deleted = 0 AND list = 'inbox' AND (project_id IS NOT NULL OR "
    "recurrence IS NOT NULL)";

// Moves every live Inbox task that has a project or a repeat rule (any status; an empty rule
// text counts) to Next Actions, in one transaction. Runs at every start; gives the number of
// tasks moved. Nothing to move opens no transaction.
[[nodiscard]] Result<std::int64_t> move_project_tasks_out_of_inbox(Store& store);

// Once per device: numbers the open tasks 1, 2, 3 in the former automatic order (starred first,
// dated before undated, earliest due first, then sort, then created_at) and writes the numbers
// that differ as their sort, in one transaction; then sets meta `manual_order` = "1". A device
// already marked reads nothing else. A failed transaction leaves the mark unset, so the fix
// runs again at the next start. Gives the number of tasks whose sort changed.
[[nodiscard]] Result<std::int64_t> adopt_manual_order(Store& store);

// Runs both fixes in order. The error of either goes as one line to `err` and start-up goes on;
// the second runs even when the first failed.
void run_startup_fixes(Store& store, std::ostream& err);

}  // namespace brindo
