#pragma once
// One line of a brindo-cmd script and its reply:
//   in:  {"cmd": "undo", "args": {...}}     ("args" may be left out: no arguments)
//   out: {"ok": <result>}  or  {"err": "<text the page would show>"}
// A raw answer (attachment_data's bytes) is written as {"ok": {"bytes": [<each byte>]}}.

#include <functional>
#include <string>
#include <string_view>

#include "commands/command_router.h"

namespace brindo {

// Where a call goes: the shell's bridge entry, which answers through the call's reply, on
// whatever thread runs the command.
using CommandBridge = std::function<void(CommandCall)>;

// Hands one script line to `bridge`, waits for its answer and gives the reply line without its
// line feed.
std::string run_script_line(const CommandBridge& bridge, std::string_view line);

}  // namespace brindo
