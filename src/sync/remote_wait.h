#pragma once
// One long poll: asks the sync server whether anything arrived after this device's positions in
// the account's log and in every active shared space. Pulls nothing and moves no position; the
// change listener calls it over and over and wakes the sync loop on true.

#include <memory>

#include "core/base/error.h"
#include "net/http_transport.h"
#include "sync/store_lock.h"

namespace brindo {

// Reads the settings and positions in two short holds of the store, then sends
// GET /v1/wait?after={account}&s={space}.{position}... without the lock. Gives the reply's
// `changed` (false unless it is a boolean). Errors: "database lock poisoned", "Sync is not turned
// on" (no request made), the store's, and the client's messages ("Cannot reach the sync server
// (...)", ...). `agent` defaults to libcurl with the 60-second deadline.
[[nodiscard]] Result<bool> wait_for_remote_changes(SharedStore& shared,
                                                   std::shared_ptr<HttpTransport> agent = nullptr);

}  // namespace brindo
