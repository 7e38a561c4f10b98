#pragma once
// Rows that come back into a shared project after this device told its space they had left.
//
// A departure ("_out") reaches the other members as the row's deletion, stamped with the moment
// it was sent, while this device logs nothing for it: here the row only left the project (moved
// elsewhere, or deleted together with its task). When the row is back (moved back, its task's
// deletion taken back by Undo), it goes to the space with its stored "deleted" = 0, whose clock
// may well be older than that departure, and the other members would keep it deleted.
//
// So every departure this device sends is remembered with its clock
// (`space_out:{space}:{kind}:{id}`), and before a run collects what to send, each remembered
// row that is live in its project again has its "deleted" logged again under a fresh clock
// (one quiet transaction), unless the log already holds a change of it newer than the
// departure (an Undo of the deletion itself). The memory of the departure then goes. The row
// thus reaches the space, and the user's own devices, with a "deleted" newer than its
// departure, as an ordinary change that every member reads as it always did.

#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"
#include "sync/outgoing_changes.h"

namespace brindo {

// The label of the transaction that logs the returning rows' "deleted" again.
inline constexpr std::string_view kBackInProjectLabel = "Back in a shared project";

// Remembers the clock of every departure in `batch`. Errors: the store's.
[[nodiscard]] Status remember_departures(Store& store, const ShareBatch& batch);

// For every active share: logs again the "deleted" of the remembered rows that are live in the
// project again and whose log holds nothing newer than their departure, then forgets the
// departures of every live row. Errors: the store's (the transaction rolls back; what it was to
// log is logged by a later run).
[[nodiscard]] Status revive_returning_rows(Store& store);

// Forgets every departure remembered for `space` (joining it again starts afresh).
[[nodiscard]] Status forget_departures(Store& store, std::string_view space);

}  // namespace brindo
