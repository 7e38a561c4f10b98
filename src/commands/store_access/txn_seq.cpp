/*
 * Asks SQLite for the largest `seq`; coalesce turns the null of an empty table into 0.
 */
#include "commands/store_access/txn_seq.h"

namespace brindo {

std::int64_t max_txn_seq(Store& store) {
  auto stmt = store.conn.prepare_cached("SELECT coalesce(max(seq), 0) FROM txns");
  if (!stmt) return 0;
  auto seq = query_row(**stmt, {}, [](const Statement& s) { return s.get<std::int64_t>(0); });
  return seq ? *seq : 0;
}

}  // namespace brindo
