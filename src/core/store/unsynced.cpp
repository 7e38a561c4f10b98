#include "core/store/unsynced.h"

#include "core/store/remote.h"
#include "core/store/txn.h"

namespace brindo {

Result<std::optional<std::int64_t>> max_unsynced_seq(Store& store) {
  auto stmt =
      BRINDO_TRY(store.conn.prepare_cached("SELECT MAX(seq) FROM changes WHERE synced = 0"));
  return query_row(*stmt, {},
                   [](const Statement& s) { return s.get<std::optional<std::int64_t>>(0); });
}

Result<bool> any_unsynced(Store& store) {
  auto stmt = BRINDO_TRY(
      store.conn.prepare_cached("SELECT EXISTS (SELECT 1 FROM changes WHERE synced = 0)"));
  return query_row(*stmt, {}, [](const Statement& s) -> Result<bool> {
    return BRINDO_TRY(s.get<std::int64_t>(0)) != 0;
  });
}

Result<std::vector<UnsyncedChange>> newest_unsynced(Store& store, std::int64_t max_seq) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT c.hlc, c.device, c.entity, c.entity_id, c.field, c.new, COALESCE(t.kind, '') "
      "FROM changes c "
      "JOIN (SELECT entity, entity_id, field, MAX(seq) AS seq FROM changes "
      "WHERE synced = 0 AND seq <= ?1 GROUP BY entity, entity_id, field) last "
      "ON last.seq = c.seq "
      "LEFT JOIN txns t ON t.id = c.txn "
      "ORDER BY c.seq"));
  return query_rows(*stmt, {max_seq}, [](const Statement& s) -> Result<UnsyncedChange> {
    return UnsyncedChange{BRINDO_TRY(read_change_row(s)),
                          parse_txn_kind(BRINDO_TRY(s.get<std::string>(6))) == TxnKind::Space};
  });
}

Result<UnsyncedChanges> unsynced_changes(Store& store) {
  const auto max_seq = BRINDO_TRY(max_unsynced_seq(store));
  if (!max_seq) return UnsyncedChanges{};

  UnsyncedChanges out;
  out.max_seq = *max_seq;
  for (UnsyncedChange& c : BRINDO_TRY(newest_unsynced(store, *max_seq)))
    out.changes.push_back(std::move(c.change));
  return out;
}

}  // namespace brindo
