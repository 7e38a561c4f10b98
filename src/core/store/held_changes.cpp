/*
 * Reads the held rows, splits the known ones into two batches by origin, applies both and only
 * then deletes them, so a failure midway loses nothing.
 */
#include "core/store/held_changes.h"

#include <vector>

#include "core/store/remote.h"
#include "core/store/store.h"

namespace brindo {
namespace {

struct HeldChange {
  RemoteChange change;
  bool from_space = false;
};

Result<HeldChange> read_held_change(const Statement& s) {
  return HeldChange{BRINDO_TRY(read_change_row(s)), BRINDO_TRY(s.get<std::int64_t>(6)) != 0};
}

}  // namespace

Status replay_held_changes(Store& store) {
  const auto held = BRINDO_TRY(store.conn.query_rows(
      "SELECT hlc, device, entity, entity_id, field, value, from_space FROM held_changes "
      "ORDER BY hlc",
      {}, read_held_change));

  // These point into `held`, which does not change afterwards, so they stay valid through the
  // deletions; the batches hold copies.
  std::vector<const RemoteChange*> kept;
  std::vector<RemoteChange> account;
  std::vector<RemoteChange> space;
  for (const auto& row : held) {
    if (!is_known_change(row.change)) continue;
    kept.push_back(&row.change);
    (row.from_space ? space : account).push_back(row.change);
  }
  // With no known row neither batch runs; past this point both do, even if one is empty.
  if (kept.empty()) return {};

  BRINDO_TRY(apply_remote_changes(store, account, false));
  BRINDO_TRY(apply_remote_changes(store, space, true));

  for (const RemoteChange* change : kept) {
    auto stmt = BRINDO_TRY(store.conn.prepare_cached(
        "DELETE FROM held_changes WHERE entity = ?1 AND entity_id = ?2 AND field = ?3 "
        "AND hlc = ?4"));
    BRINDO_TRY(stmt->execute({change->e, change->i, change->f, change->h}));
  }
  return {};
}

}  // namespace brindo
