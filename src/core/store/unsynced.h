#pragma once
// The sending side of sync: what this store's log holds that the sync server does not have yet.

#include <cstdint>
#include <vector>

#include "core/base/error.h"
#include "core/store/remote_change.h"
#include "core/store/store.h"

namespace brindo {

struct UnsyncedChanges {
  // The newest unsent change of every field with unsent changes, in change-number order, with
  // the clock text and device id of the device that made it.
  std::vector<RemoteChange> changes;
  // The largest change number among the unsent rows when the call ran; 0 when there is none.
  // Every unsent change at or below it is in `changes` or older than a change of its field
  // that is, so the caller may mark exactly those as sent.
  std::int64_t max_seq = 0;
};

// Reads the unsent changes (`synced` = 0). A logged value that is not JSON travels as null.
// Writes nothing; a query error is returned unchanged.
[[nodiscard]] Result<UnsyncedChanges> unsynced_changes(Store& store);

}  // namespace brindo
