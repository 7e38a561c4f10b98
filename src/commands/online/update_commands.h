#pragma once
// The page's commands of the updater and of the Claude Desktop connector:
//   update_check {test}    (worker) -> null or {"version", "notes"}; keeps the offer pending
//   update_install {test}  (worker) -> installs the pending update and restarts the program;
//                                      answers only when that failed
//   claude_connected       (inline) -> whether Claude Desktop's settings hold our MCP server
//   claude_connect         (inline) -> null; writes that entry

#include "commands/command_router.h"
#include "updater/pending_update.h"
#include "updater/update_installer.h"
#include "updater/update_settings.h"

namespace brindo {

// `settings`, `pending` and `restarter` must outlive the router.
void register_update_commands(CommandRouter& router, UpdaterSettings& settings,
                              PendingUpdate& pending, AppRestarter& restarter);

}  // namespace brindo
