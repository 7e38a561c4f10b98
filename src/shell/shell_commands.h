#pragma once
// The commands the shell itself answers, all inline (on the thread that delivers the call,
// without the store lock):
//   sync_soon    one wake message for the sync loop; null
//   sync_resume  one wake message, then a new change listener in place of the running one; null
//   set_badge    count (integer), size (unsigned 32-bit), overlay and corner (byte lists): the
//                launcher badge and the tray's mark and tooltip (badge.h); null or the
//                platform's error text

#include <functional>

#include "commands/command_router.h"
#include "shell/platform.h"
#include "shell/sync_commands.h"

namespace brindo {

// Adds the shell's commands to `router`: the badge goes to `platform`, the wakes to the sync
// state of `sync`, and `restart_listener` starts a change listener in place of the running one.
// Each must outlive the router.
void register_shell_commands(CommandRouter& router, Platform& platform,
                             const SyncCommandParts& sync, std::function<void()> restart_listener);

}  // namespace brindo
