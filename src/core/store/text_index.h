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
#include <vector>

#include "core/base/error.h"
#include "core/store/sqlite.h"

namespace brindo {

// The "CREATE VIRTUAL TABLE IF NOT EXISTS" and "CREATE TRIGGER IF NOT EXISTS" statements.
const std::string& text_index_batch();

// Creates the index and its triggers when the database has none yet, and fills it from the
// tables, in one transaction, so that an index never exists without its rows.
[[nodiscard]] Status ensure_text_index(Connection& conn);

// The index taken off rows that a bulk writer is about to write in its open transaction.
// Inside a transaction every statement that fires a trigger of the index opens a savepoint, at
// which the index writes out what it gathered so far: one small segment per written row, merged
// again and again. A writer of many rows instead takes those rows out of the index and drops
// the triggers that insert and update; once it has written, the rows go back into the index
// with their texts as they are then, in statements that open no savepoint, and the triggers are
// made again from their stored text. Nothing of it is seen outside the transaction, and a
// rollback undoes it with the rest.
struct PausedTextIndex {
  std::vector<std::string> task_ids;  // the tasks and steps that may be written
  std::vector<std::string> step_ids;
  std::vector<std::string> triggers;  // the dropped triggers' CREATE statements
};

// Takes the rows named out of the index and drops its insert and update triggers. Ids of rows
// that do not exist are fine: such rows go into the index when they exist at the resume.
// Errors: the connection's.
[[nodiscard]] Result<PausedTextIndex> pause_text_index(Connection& conn,
                                                       std::vector<std::string> task_ids,
                                                       std::vector<std::string> step_ids);

// Puts the paused rows back into the index and makes the triggers again. Errors: the
// connection's; the caller's rollback then restores the index and its triggers.
[[nodiscard]] Status resume_text_index(Connection& conn, const PausedTextIndex& paused);

}  // namespace brindo
