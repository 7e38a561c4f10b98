#include "core/store/unsynced.h"

#include "core/store/remote.h"

namespace brindo {

Result<UnsyncedChanges> unsynced_changes(Store& store) {
  const auto max_seq = BRINDO_TRY(store.conn.query_value<std::optional<std::int64_t>>(
      "SELECT MAX(seq) FROM changes WHERE synced = 0"));
  if (!max_seq) return UnsyncedChanges{};

  UnsyncedChanges out;
  out.max_seq = *max_seq;
  out.changes = BRINDO_TRY(store.conn.query_rows(
      "SELECT c.hlc, c.device, c.entity, c.entity_id, c.field, c.new FROM changes c "
      "JOIN (SELECT entity, entity_id, field, MAX(seq) AS seq FROM changes "
      "WHERE synced = 0 AND seq <= ?1 GROUP BY entity, entity_id, field) last "
      "ON last.seq = c.seq ORDER BY c.seq",
      {out.max_seq}, read_change_row));
  return out;
}

}  // namespace brindo
