#pragma once
// Joining a shared project from an invite link: the server adds this account to the project's
// space, the share and this user's member row are recorded, and a sync run pulls the whole
// space. The invite is always looked up on this account's own server.
//
// The store is taken in short steps and never held across a request or a sync run; the caller
// holds the process-wide sync-run lock.

#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/store.h"
#include "sync/store_lock.h"
#include "sync/sync_run.h"

namespace brindo {

// An account that takes part in the space already (the share reached this device through the
// account's own sync) keeps its share and member rows as they are: the owner stays the owner.
//
// Gives the invite's project id (whether or not its row has arrived yet). `display_name` is
// stored whole in the member row. Errors: the not-turned-on message, peek_invite's, "This
// invite was used already or has expired. Ask for a new one." (a used or expired invite the
// server will not let this account into), "That invite is damaged. Ask for a new one.",
// "That invite does not match its project. Ask for a new one.", the runs', the server's and the
// store's.
[[nodiscard]] Result<std::string> join_share(SharedStore& shared, std::string_view link,
                                             std::string_view display_name,
                                             const SyncRunOptions& run = {});

// A clean slate for a space this device takes part in again (joining anew, or the account's
// join read from its log): its position and log memory go, so that its log is read again from
// the start; every row of the project enters it again whole, and every row this device may have
// sent it before that left the project since stands recorded, so that its departure goes (while
// the account was out, none reached the space).
[[nodiscard]] Status start_space_again(Store& store, std::string_view space,
                                       std::string_view project_id);

// A joined project goes last in the user's own order (its sort is private to the account and
// never comes from the space): one quiet transaction. Nothing to do when the join brought no
// project row yet.
[[nodiscard]] Status place_joined_project(Store& store, const std::string& project_id);

}  // namespace brindo
