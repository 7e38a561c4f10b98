#pragma once
// The page's sync panel: worker commands over the sync settings of this device.
//   sync_info          {enabled, running, last, error, files_full, code, url, qr, back_on}
//   sync_enable        code (text, optional): turns sync on with a new code (none, or blank) or
//                      with a typed code or sync link, probed first; the code text in use
//   sync_disable       turns sync off, keeping the code for sync_turn_back_on; null
//   sync_turn_back_on  turns sync on again with the code kept by sync_disable; null
// They hold the store lock only inside their store steps and the status lock only after them;
// none takes the sync-run lock. sync_soon and sync_resume are the shell's inline commands.

#include "commands/command_router.h"

namespace brindo {

class Shell;

// Adds the four commands to `router`; `shell` must outlive it.
void register_sync_commands(CommandRouter& router, Shell& shell);

}  // namespace brindo
