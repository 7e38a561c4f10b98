#pragma once
// Sharing a project: its space on the sync server under a key of its own, the share and member
// rows that make every device of the account take part, and invite links that carry what
// another person needs to join.
//
// Both operations take the store in short steps and never hold it across a request or a sync
// run. The caller holds the process-wide sync-run lock around them.

#include <string>
#include <string_view>

#include "core/base/error.h"
#include "net/random_source.h"
#include "sync/store_lock.h"
#include "sync/sync_run.h"

namespace brindo {

// Shares the project and gives an invite link; a project that already has an active share only
// gets a new invite. `display_name` is stored whole in the member row. `run` is handed to the
// two sync runs (and its agent to the requests). Errors: "database lock poisoned", the
// not-turned-on message, "That project is gone", the runs', the server's, "no randomness: ...",
// the store's, and create_invite's.
[[nodiscard]] Result<std::string> create_share(SharedStore& shared, std::string_view project_id,
                                               std::string_view display_name,
                                               const SyncRunOptions& run = {},
                                               RandomSource& random = system_random());

// One invite link for the active share `space`: a fresh invite key seals the InviteInfo, the
// server keeps it under a token. Errors: the not-turned-on message, "This project is not shared
// any more", "That project is gone", "no randomness: ...", sealing's, the server's, and
// "bad reply from sync server" for a reply without a text token.
[[nodiscard]] Result<std::string> create_invite(SharedStore& shared, std::string_view space,
                                                std::string_view display_name,
                                                std::shared_ptr<HttpTransport> agent = nullptr,
                                                RandomSource& random = system_random());

}  // namespace brindo
