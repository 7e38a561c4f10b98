#pragma once
// One long poll: asks the sync server whether anything arrived after this device's positions in
// the account's log and in every active shared space. Pulls nothing and moves no position; the
// change listener calls it over and over and wakes the sync loop on true.

#include <cstddef>
#include <memory>
#include <stop_token>

#include "core/base/error.h"
#include "net/http_transport.h"
#include "sync/store_lock.h"

namespace brindo {

// The server reads at most this many spaces in one wait (and refuses more with 400).
inline constexpr std::size_t kMostSpacesPerWait = 1000;

// Reads the settings and positions in two short holds of the store, then sends
// GET /v1/wait?after={account}&s={space}.{position}... without the lock. Gives the reply's
// `changed` (false unless it is a boolean). Errors: "database lock poisoned", "Sync is not turned
// on" (no request made), the store's, and the client's messages ("Cannot reach the sync server
// (...)", ...).
//
// More active shares than kMostSpacesPerWait take one wait per kMostSpacesPerWait of them (in
// share order, each with the account position too). Without `agent` they wait at the same time,
// each on a libcurl client of its own that cuts a request stalled for 60 seconds: the first that
// answers true or fails is the answer and ends the others at once; all false is false. `stop` ends
// them all (their error is the answer). A given `agent` serves one request at a time: the waits
// then go one after another and the first true or error ends the call.
[[nodiscard]] Result<bool> wait_for_remote_changes(
    SharedStore& shared, const std::shared_ptr<HttpTransport>& agent = nullptr,
    std::stop_token stop = {});

}  // namespace brindo
