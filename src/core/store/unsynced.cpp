#include "core/store/unsynced.h"

namespace brindo {
namespace {

Result<RemoteChange> read_unsynced(const Statement& s) {
  RemoteChange change;
  change.h = BRINDO_TRY(s.get<std::string>(0));
  change.d = BRINDO_TRY(s.get<std::string>(1));
  change.e = BRINDO_TRY(s.get<std::string>(2));
  change.i = BRINDO_TRY(s.get<std::string>(3));
  change.f = BRINDO_TRY(s.get<std::string>(4));
  auto value = parse_json(BRINDO_TRY(s.get<std::string>(5)));
  change.v = value ? std::move(*value) : Json(nullptr);
  return change;
}

}  // namespace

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
      {out.max_seq}, read_unsynced));
  return out;
}

}  // namespace brindo
