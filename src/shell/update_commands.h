#pragma once
// The page's commands of the updater and of the Claude Desktop connector:
//   update_check {test}    (worker) -> null or {"version", "notes"}; keeps the offer pending
//   update_install {test}  (worker) -> installs the pending update and restarts the program;
//                                      answers only when that failed
//   claude_connected       (inline) -> whether Claude Desktop's settings hold our MCP server
//   claude_connect         (inline) -> null; writes that entry

#include "commands/command_router.h"

namespace brindo {

class Shell;

void register_update_commands(CommandRouter& router, Shell& shell);

}  // namespace brindo
