#include "core/store/deferred_indexes.h"

#include <algorithm>

namespace brindo {

bool worth_deferring_indexes(std::uint64_t rows, std::uint64_t held) {
  // Below this a batch is quick either way, and a rebuild changes the schema other
  // connections then read again.
  constexpr std::uint64_t kFewRows = 256;
  return rows >= kFewRows && rows * 5 >= held;
}

Result<std::uint64_t> table_rows_estimate(Connection& conn, std::string_view table) {
  const auto last = BRINDO_TRY(conn.query_value<std::int64_t>(
      "SELECT COALESCE(MAX(rowid), 0) FROM \"" + std::string(table) + "\""));
  return static_cast<std::uint64_t>(std::max<std::int64_t>(last, 0));
}

Result<DeferredIndexes> defer_indexes(Connection& conn, std::string_view table) {
  struct Index {
    std::string name;
    std::string sql;
  };
  // An index the database made itself (a primary key's, a UNIQUE column's) has no statement.
  const auto indexes = BRINDO_TRY(conn.query_rows(
      "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND "
      "sql IS NOT NULL ORDER BY rowid",
      {table}, [](const Statement& s) -> Result<Index> {
        return Index{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1))};
      }));
  DeferredIndexes deferred;
  // Dropping an index drops the planner's statistics of it, which a new one would lack.
  if (BRINDO_TRY(conn.query_value<std::int64_t>(
          "SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_stat1'")) > 0)
    return deferred;
  for (const Index& index : indexes) {
    BRINDO_TRY(conn.execute_batch("DROP INDEX \"" + index.name + "\""));
    deferred.definitions.push_back(index.sql);
  }
  return deferred;
}

Status restore_indexes(Connection& conn, const DeferredIndexes& deferred) {
  for (const std::string& sql : deferred.definitions) BRINDO_TRY(conn.execute_batch(sql));
  return {};
}

}  // namespace brindo
