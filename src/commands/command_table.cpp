#include "commands/command_table.h"

#include "commands/note_slow_command.h"

namespace brindo {

CommandRouter build_command_router() {
  CommandRouter router;
  register_note_slow_command(router);
  return router;
}

}  // namespace brindo
