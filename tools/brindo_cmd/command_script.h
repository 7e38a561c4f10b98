#pragma once
// One line of a brindo-cmd script and its reply:
//   in:  {"cmd": "undo", "args": {...}}     ("args" may be left out: no arguments)
//   out: {"ok": <result>}  or  {"err": "<text the page would show>"}
// A raw answer (attachment_data's bytes) is written as {"ok": {"bytes": [<each byte>]}}.
// Events the command sent to the page while it ran follow the result, oldest first:
//   {"ok": <result>, "events": [[<name>, <payload>], ...]}   (left out when there were none)

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/command_router.h"

namespace brindo {

// Where a call goes: the shell's bridge entry, which answers through the call's reply, on
// whatever thread runs the command.
using CommandBridge = std::function<void(CommandCall)>;

// Hands one script line to `bridge`, waits for its answer and gives the reply object.
Json run_script_line(const CommandBridge& bridge, std::string_view line);

// Adds the events (name, payload) to the reply, when there are any.
void add_page_events(Json& reply, const std::vector<std::pair<std::string, Json>>& events);

}  // namespace brindo
