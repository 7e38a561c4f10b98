#pragma once
// The commands the shell itself answers, all inline (on the thread that delivers the call,
// without the store lock):
//   sync_soon    one wake message for the sync loop; null
//   sync_resume  one wake message, then a new change listener in place of the running one; null
//   set_badge    count (integer), size (unsigned 32-bit), overlay and corner (byte lists): the
//                launcher badge and the tray's mark and tooltip (badge.h); null or the
//                platform's error text

#include "commands/command_router.h"

namespace brindo {

class Shell;

// Adds the shell's commands to `router`; `shell` must outlive it.
void register_shell_commands(CommandRouter& router, Shell& shell);

}  // namespace brindo
