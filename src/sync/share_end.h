#pragma once
// How a share ends: a member leaves, the owner stops sharing, or a sync run learns from the
// server that the space is over for this user. Ending never removes data: the project and its
// rows stay as an ordinary project, and the share row's `state` ("left" or "stopped") reaches
// the user's other devices through the account.
//
// leave_share and close_share take the store in short steps and never hold it across a sync run
// or a request; the caller holds the process-wide sync-run lock around them.

#include <map>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"
#include "sync/store_lock.h"
#include "sync/sync_run.h"

namespace brindo {

// Writes `reason` into the share's `state` in a quiet transaction "Shared project ended"; the
// same reason again writes nothing. A missing share row gives the store's error.
[[nodiscard]] Status end_share(Store& store, std::string_view space, std::string_view reason);

// end_share for a state taken from the space's refusal (this account is no member of it any
// more, or it was closed), which may come from another device's leave: the state goes under
// the newest clock this device knows of the share row, marked as a departure, so that it
// sorts just after what this device knew and yields to every later leave or join of the
// account, however far behind the clock of the device that made it (clock_marks.h). Unsynced,
// like a change read from a space, so that the account's devices read it. A row with no logged
// change takes a fresh clock.
[[nodiscard]] Status end_share_refused(Store& store, std::string_view space,
                                       std::string_view reason);

// The state of every share row here, by space id (a deleted row reads as ended).
struct ShareState {
  std::string project_id;
  bool on = false;
  bool left = false;
};
using ShareStates = std::map<std::string, ShareState, std::less<>>;
[[nodiscard]] Result<ShareStates> read_share_states(Store& store);

// What a share's end or new beginning, written here or read from the account, does to its
// project's rows, from the states before a write (`before`) to those now: a share this account
// left takes no departure of its rows any more, since the account's devices read its space up
// to different points and none can read on (every row stands where its place field says, as the
// account's copy, unless a person deleted it); a share taken up again is read again from its
// start (start_space_again).
[[nodiscard]] Status follow_share_states(Store& store, const ShareStates& before);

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
