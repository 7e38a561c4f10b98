/*
 * Keeps one meta entry for a departed row, its value the clock the departure went under, and
 * decides from that entry whether the row needs its "deleted" logged again. A batch of outgoing
 * changes fills the entries; the revive step reads them back share by share, weighs each clock
 * against the change log and clears those it has dealt with. Entries are cleared only after the
 * restamping transaction commits, so a failure in between leaves them for another try.
 */
#include "sync/returning_rows.h"

#include <string>
#include <vector>

#include "core/store/latest_clocks.h"
#include "core/store/meta_keys.h"
#include "core/store/txn.h"

namespace brindo {
namespace {

// A remembered departure: the row and the clock it left under.
struct Departure {
  std::string key;  // its meta key
  RowKey row;
  std::string clock;
};

// The prefix is compared with substr and not LIKE, so a "%" or "_" in it stands for itself.
Result<std::vector<Departure>> remembered(Store& store, std::string_view space) {
  const std::string prefix = meta_key::space_out_prefix(space);
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT key, value FROM meta WHERE substr(key, 1, length(?1)) = ?1 ORDER BY key"));
  const auto rows = BRINDO_TRY(query_rows(
      *stmt, {prefix}, [](const Statement& s) -> Result<std::pair<std::string, std::string>> {
        return std::pair(BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1)));
      }));
  std::vector<Departure> out;
  for (const auto& [key, clock] : rows) {
    // "{kind}:{id}": kind names hold no ":", ids of link rows do.
    const std::string_view rest = std::string_view(key).substr(prefix.size());
    // Only the first colon splits: "x:a:b" gives the kind "x" and the id "a:b". A key without a
    // colon is skipped and stays in meta.
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) continue;
    out.push_back(Departure{
        key, RowKey{std::string(rest.substr(0, colon)), std::string(rest.substr(colon + 1))},
        clock});
  }
  return out;
}

// Whether the log holds a change of the row's "deleted" newer than `clock`.
Result<bool> deleted_logged_after(Store& store, const RowKey& row, const std::string& clock) {
  const FieldClocks clocks =
      BRINDO_TRY(read_latest_clocks(store, row.entity, row.entity_id, "deleted"));
  const auto found = clocks.find("deleted");
  // No logged change, or one with the very same clock, counts as not newer, and the row is then
  // stamped again.
  return found != clocks.end() && found->second > clock;
}

}  // namespace

Status remember_departures(Store& store, const ShareBatch& batch) {
  for (const RemoteChange& change : batch.changes)
    if (change.f == kOutField)
      BRINDO_TRY(meta_set(store, meta_key::space_out(batch.space, change.e, change.i), change.h));
  return {};
}

Status revive_returning_rows(Store& store) {
  std::vector<RowKey> revive;
  std::vector<std::string> settled;
  for (const ActiveShare& share : BRINDO_TRY(active_shares(store))) {
    const auto departures = BRINDO_TRY(remembered(store, share.id));
    // Spares the read of the project's rows when nothing is remembered for its space.
    if (departures.empty()) continue;
    const RowSet rows = BRINDO_TRY(shared_project_rows(store, share.project_id));
    for (const Departure& departure : departures) {
      // A row that is still away keeps its entry, so a later run can judge it again.
      if (!rows.contains(departure.row)) continue;
      if (!BRINDO_TRY(deleted_logged_after(store, departure.row, departure.clock)))
        revive.push_back(departure.row);
      // Settled in both cases: a row not restamped already has a newer "deleted" in the log.
      settled.push_back(departure.key);
    }
  }
  if (!revive.empty()) {
    auto txn = BRINDO_TRY(begin_quiet_txn(store, kBackInProjectLabel));
    for (const RowKey& row : revive)
      BRINDO_TRY(
          restamp_field(txn, BRINDO_TRY(parse_entity(row.entity)), row.entity_id, "deleted"));
    BRINDO_TRY(commit_txn(std::move(txn)));
  }
  // Were these cleared before the commit, a rollback would lose the departures. If clearing fails
  // after it, the next run finds the fresh clock in the log and only clears.
  for (const std::string& key : settled) BRINDO_TRY(meta_set(store, key, std::nullopt));
  return {};
}

Status forget_departures(Store& store, std::string_view space) {
  BRINDO_TRY(store.conn.execute("DELETE FROM meta WHERE substr(key, 1, length(?1)) = ?1",
                                {meta_key::space_out_prefix(space)}));
  return {};
}

}  // namespace brindo
