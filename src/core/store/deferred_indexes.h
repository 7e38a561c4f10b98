#pragma once
// A table's indexes taken off while a bulk writer writes many of its rows in its open
// transaction, and made again from their stored definitions once it has written: one sorted
// build of each index instead of a search and an insert per row and index, and pages filled
// whole instead of split again and again. Nothing of it is seen outside the transaction, and a
// rollback undoes it with the rest; the indexes come back under the same names and
// definitions, holding what they would have held.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/sqlite.h"

namespace brindo {

// True when writing `rows` rows into a table that holds `held` rows is cheaper with its indexes
// made again afterwards: a batch of some hundreds of rows that is a good part of the table.
bool worth_deferring_indexes(std::uint64_t rows, std::uint64_t held);

// The rows a table holds, or its greatest rowid where rows were never deleted: read from the end
// of the table in one step.
[[nodiscard]] Result<std::uint64_t> table_rows_estimate(Connection& conn, std::string_view table);

struct DeferredIndexes {
  std::vector<std::string> definitions;  // the dropped indexes' CREATE statements
};

// Drops the indexes made for the table by a statement (a primary key's or a UNIQUE column's stays);
// none in a database that keeps the planner's statistics. Errors: the connection's.
[[nodiscard]] Result<DeferredIndexes> defer_indexes(Connection& conn, std::string_view table);

// Makes the indexes again in their first order, which is the order in which the query planner
// weighs them. Errors: the connection's; the caller's rollback then restores them.
[[nodiscard]] Status restore_indexes(Connection& conn, const DeferredIndexes& deferred);

}  // namespace brindo
