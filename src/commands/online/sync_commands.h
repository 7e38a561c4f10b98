#pragma once
// The page's sync panel: commands over the sync settings of this device (workers, but for the
// two wakes).
//   sync_info          {enabled, running, last, error, files_full, code, url, qr, back_on}
//   sync_enable        code (text, optional): turns sync on with a new code (none, or blank) or
//                      with a typed code or sync link, probed first; the code text in use
//   sync_disable       turns sync off, keeping the code for sync_turn_back_on; null
//   sync_turn_back_on  turns sync on again with the code kept by sync_disable; null
//   sync_soon          (inline) one wake message for the sync loop; null
//   sync_resume        (inline) one wake message, then a new change listener in place of the
//                      running one; null
// They hold the store lock only inside their store steps and the status lock only after them;
// none takes the sync-run lock.

#include <filesystem>
#include <functional>
#include <string_view>

#include "commands/command_router.h"
#include "commands/online/sync_state.h"

namespace brindo {

// What the page's sync and share commands use of the program: the sync state, which setup
// makes (null before), and the attachments folder the share operations' sync runs use. Both must
// outlive the router.
struct SyncCommandParts {
  std::function<SyncState*()> sync;
  const std::filesystem::path& files;
};

// The sync state, or the "state not managed" text of `ctx`'s command before setup.
[[nodiscard]] Result<SyncState*> sync_state_for(const SyncCommandParts& parts,
                                                const CommandContext& ctx);

// A worker command (`line`: its store step's label number) whose handler also needs the parts.
CommandDescriptor sync_worker(std::string_view name, int line, const SyncCommandParts& parts,
                              Result<Json> (*handler)(const SyncCommandParts&,
                                                      const CommandContext&));

// Adds the six commands to `router`; `restart_listener` starts a change listener in place of
// the running one.
void register_sync_commands(CommandRouter& router, const SyncCommandParts& parts,
                            const std::function<void()>& restart_listener);

}  // namespace brindo
