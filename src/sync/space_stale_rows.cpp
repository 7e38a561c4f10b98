#include "sync/space_stale_rows.h"

#include <algorithm>

#include "sync/place_clock.h"

namespace brindo {

void StaleRows::note_arrival(const RowKey& row, const std::string& clock) {
  std::string& newest = arrivals_[row];
  newest = std::max(newest, clock);
}

Result<bool> StaleRows::answer(Store& store, const ActiveShare& share, const RowSet& live_after,
                               const RowSet& held_elsewhere) const {
  auto insert = BRINDO_TRY(store.conn.prepare_cached(
      "INSERT OR IGNORE INTO space_rows (space, entity, entity_id) VALUES (?1, ?2, ?3)"));
  auto remove = BRINDO_TRY(store.conn.prepare_cached(
      "DELETE FROM space_rows WHERE space = ?1 AND entity = ?2 AND entity_id = ?3"));
  bool any = false;
  for (const RowKey& row : returning_) {
    if (!live_after.contains(row)) continue;
    BRINDO_TRY(remove->execute({share.id, row.entity, row.entity_id}));
    any = true;
  }
  RowSet told_left(refused_.begin(), refused_.end());
  told_left.insert(held_elsewhere.begin(), held_elsewhere.end());
  for (const RowKey& row : told_left) {
    if (live_after.contains(row)) continue;
    BRINDO_TRY(insert->execute({share.id, row.entity, row.entity_id}));
    any = true;
  }
  PlaceClocks after(store);
  for (const auto& [row, arrival] : arrivals_) {
    if (live_after.contains(row)) continue;
    const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
    if (BRINDO_TRY(project_of_row(store, share, kind, row.entity_id)) != RowPlace::InProject)
      continue;
    if (BRINDO_TRY(after.of(row)) <= arrival) continue;
    BRINDO_TRY(insert->execute({share.id, row.entity, row.entity_id}));
    any = true;
  }
  return any;
}

}  // namespace brindo
