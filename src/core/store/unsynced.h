#pragma once
// The sending side of sync: what this store's log holds that the sync server does not have yet.
// The one home of the statements that find unsent changes (`synced` = 0).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/store/remote_change.h"
#include "core/store/store.h"

namespace brindo {

// One unsent change, as the newest of its field.
struct UnsyncedChange {
  RemoteChange change;
  // True when a transaction of kind "space" wrote it (a change that came from a shared space).
  bool from_space = false;
};

struct UnsyncedChanges {
  // The newest unsent change of every field with unsent changes, in change-number order, with
  // the clock text and device id of the device that made it.
  std::vector<RemoteChange> changes;
  // The largest change number among the unsent rows when the call ran; 0 when there is none.
  // Every unsent change at or below it is in `changes` or older than a change of its field
  // that is, so the caller may mark exactly those as sent.
  std::int64_t max_seq = 0;
};

// The largest change number among the unsent changes; nullopt when none is unsent.
[[nodiscard]] Result<std::optional<std::int64_t>> max_unsynced_seq(Store& store);

// Whether any change is unsent.
[[nodiscard]] Result<bool> any_unsynced(Store& store);

// The newest unsent change of every field among the changes numbered up to `max_seq`, in
// change-number order. A logged value that is not JSON travels as null.
[[nodiscard]] Result<std::vector<UnsyncedChange>> newest_unsynced(Store& store,
                                                                  std::int64_t max_seq);

// Marks the changes of the row `entity`/`id` made on this device (not read from another one or
// from a shared space) and stamped after `after` as unsent again, so that the next run sends them
// to wherever the row stands by then. Gives how many it marked.
[[nodiscard]] Result<std::int64_t> send_own_changes_again(Store& store, std::string_view entity,
                                                          std::string_view id,
                                                          std::string_view after);

// Reads the unsent changes: max_unsynced_seq, then newest_unsynced up to it. Writes nothing; a
// query error is returned unchanged.
[[nodiscard]] Result<UnsyncedChanges> unsynced_changes(Store& store);

}  // namespace brindo
