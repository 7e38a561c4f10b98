#pragma once
// One line of a brindo-cmd script and its reply:
//   in:  {"cmd": "undo", "args": {...}}     ("args" may be left out: no arguments)
//   out: {"ok": <result>}  or  {"err": "<text the page would show>"}
// A raw answer (attachment_data's bytes) is written as {"ok": {"bytes": [<each byte>]}}.

#include <string>
#include <string_view>

#include "commands/command_router.h"

namespace brindo {

// Runs one script line through the router's bridge entry (worker commands run on this thread)
// and gives the reply line without its line feed.
std::string run_script_line(const CommandRouter& router, CommandServices& services,
                            std::string_view line);

}  // namespace brindo
