/*
 * Collects rows while a page is read and, once it is applied, decides which of them the space must
 * hear of again. `answer` changes nothing in the collected lists; it gives true as soon as one row
 * was recorded, and the first store failure ends it with earlier rows already handled.
 */
#include "sync/space_stale_rows.h"

#include <algorithm>

#include "sync/place_clock.h"
#include "sync/space_departures.h"

namespace brindo {

void StaleRows::note_arrival(const RowKey& row, const std::string& clock) {
  std::string& newest = arrivals_[row];
  newest = std::max(newest, clock);
}

Result<bool> StaleRows::answer(Store& store, const ActiveShare& share, const RowSet& live_after,
                               const RowSet& held_elsewhere) const {
  bool any = false;
  for (const RowKey& row : returning_) {
    if (!live_after.contains(row)) continue;
    BRINDO_TRY(send_whole_again(store, share.id, row));
    any = true;
  }
  RowSet told_left(refused_.begin(), refused_.end());
  told_left.insert(held_elsewhere.begin(), held_elsewhere.end());
  for (const RowKey& row : told_left) {
    if (live_after.contains(row)) continue;
    BRINDO_TRY(record_space_row(store, share.id, row));
    any = true;
  }
  PlaceClocks after(store);
  for (const auto& [row, arrival] : arrivals_) {
    if (live_after.contains(row)) continue;
    const EntityKind kind = BRINDO_TRY(parse_entity(row.entity));
    if (BRINDO_TRY(project_of_row(store, share, kind, row.entity_id)) != RowPlace::InProject)
      continue;
    // At an equal clock the page's own change is the newest here, so only a strictly newer one is
    // told.
    if (BRINDO_TRY(after.of(row)) <= arrival) continue;
    BRINDO_TRY(record_space_row(store, share.id, row));
    any = true;
  }
  return any;
}

}  // namespace brindo
