#pragma once
// What one sync run sends: the account batch for the user's own devices and, for every active
// share with something to send or record, a batch for that shared project's space.
//
// The account batch holds the newest unsynced change of every field, whatever wrote it. A space
// gets only its project's rows and never their private fields: rows newly in the project whole
// (from the log, their "deleted" under the arrival clock when they came in by a move), the
// changed fields of rows already there (never a change that came in from a space), and an
// "_out" change under the departure clock for every row that left it (place_rules.h). Nothing
// is written here.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/store/remote_change.h"
#include "core/store/store.h"
#include "sync/shared_rows.h"

namespace brindo {

// The field of a change that tells a space's members that a row left the project; its value is
// the sender's person id. Never stored in `changes`.
inline constexpr const char* kOutField = "_out";

struct ShareBatch {
  std::string space;                  // the share's id, its space id
  std::vector<RemoteChange> changes;  // entering rows, then changed fields, then "_out"s
  std::vector<RowKey> entering;       // rows of the project the space does not hold yet
  std::vector<RowKey> leaving;        // rows the space holds that left the project
};

struct OutgoingChanges {
  std::vector<RemoteChange> account;
  std::vector<ShareBatch> shares;  // in the order of active_shares
  std::int64_t max_seq = 0;        // highest unsynced seq covered; 0 when none
};

// Reads the log and the share tables; the caller holds the store for the whole call. Errors
// pass up unchanged (an entering row of an unknown kind gives parse_entity's); clock ticks made
// before an error stay.
[[nodiscard]] Result<OutgoingChanges> collect_outgoing_changes(Store& store,
                                                               std::string_view person_id);

// After the pushes: marks the changes up to max_seq synced, then records each batch's entering
// rows in `space_rows` and removes its leaving ones. One statement at a time, no transaction:
// what ran before a failure stays.
[[nodiscard]] Status mark_changes_synced(Store& store, const OutgoingChanges& outgoing);

// Makes each of `rows` that is a row of an active share's project enter its space again, so
// that the next collect sends it whole.
[[nodiscard]] Status send_rows_again(Store& store, const RowSet& rows);

// Whether some active share has rows entering or leaving its space (a pull moved rows into a
// shared project or out of one): the run then sends them before it ends.
[[nodiscard]] Result<bool> shares_out_of_step(Store& store);

}  // namespace brindo
