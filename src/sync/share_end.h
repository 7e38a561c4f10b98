#pragma once
// How a share ends: a member leaves, the owner stops sharing, or a sync run learns from the
// server that the space is over for this user. Ending never removes data: the project and its
// rows stay as an ordinary project, and the share row's `state` ("left" or "stopped") reaches
// the user's other devices through the account.
//
// leave_share and close_share take the store in short steps and never hold it across a sync run
// or a request; the caller holds the process-wide sync-run lock around them.

#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"
#include "sync/store_lock.h"
#include "sync/sync_run.h"

namespace brindo {

// Writes `reason` into the share's `state` in a quiet transaction "Shared project ended"; the
// same reason again writes nothing. A missing share row gives the store's error.
[[nodiscard]] Status end_share(Store& store, std::string_view space, std::string_view reason);

// Marks this user's member row deleted, syncs so that the other members learn it, tells the
// server, and ends the share as "left" (also when the server says the space is not shared with
// this user any more). Errors: the not-turned-on message, "You shared this project: stop sharing
// it instead." for the owner (before anything is written), the store's no-row error for an
// unknown space, the run's and the server's.
[[nodiscard]] Status leave_share(SharedStore& shared, std::string_view space,
                                 const SyncRunOptions& run = {});

// Syncs, asks the server to close the space, and ends the share as "stopped". Whether this
// user may close it is the server's answer. Errors: the not-turned-on message, the run's and the
// server's.
[[nodiscard]] Status close_share(SharedStore& shared, std::string_view space,
                                 const SyncRunOptions& run = {});

}  // namespace brindo
