#pragma once
// The text index of the search: trigram indexes of the task texts (title, notes, waiting_for)
// and of the step titles, from which the search takes its candidate tasks before it tests its
// own condition on them. They are derived from the tables they index, kept by triggers on
// every insert, update of an indexed column and delete, never logged and never synced.
//
// The index folds case for every script, where the search's LIKE folds ASCII letters only, so
// it finds a superset of the tasks the search matches, never fewer. It names rows by rowid: the
// tasks and steps tables are never rebuilt with new rowids (VACUUM keeps them).

#include <string>

#include "core/base/error.h"
#include "core/store/sqlite.h"

namespace brindo {

// The "CREATE VIRTUAL TABLE IF NOT EXISTS" and "CREATE TRIGGER IF NOT EXISTS" statements.
const std::string& text_index_batch();

// Creates the index and its triggers when the database has none yet, and fills it from the
// tables, in one transaction, so that an index never exists without its rows.
[[nodiscard]] Status ensure_text_index(Connection& conn);

}  // namespace brindo
