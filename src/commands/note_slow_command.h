#pragma once
// note_slow: the page's report of its own slow spots, written to slow.log at once on the
// delivering thread (argument `what`, a text; answers null). It never takes the store lock.

#include "commands/command_router.h"

namespace brindo {

void register_note_slow_command(CommandRouter& router);

}  // namespace brindo
