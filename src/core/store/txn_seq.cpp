/*
 * Reads the highest seq of txns; coalesce turns an empty table's NULL into 0, so numbering starts
 * at 1.
 */
#include "core/store/txn_seq.h"

namespace brindo {

Result<std::int64_t> read_max_txn_seq(Store& store) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached("SELECT coalesce(max(seq), 0) FROM txns"));
  return query_row(*stmt, {}, [](const Statement& s) { return s.get<std::int64_t>(0); });
}

std::int64_t max_txn_seq(Store& store) { return read_max_txn_seq(store).value_or(0); }

}  // namespace brindo
