/*
 * Fills one empty router by letting each command family add its own descriptors. Order matters
 * only if two families share a name, since the first one added keeps it.
 */
#include "commands/command_table.h"

#include "commands/attachment_commands.h"
#include "commands/container_commands.h"
#include "commands/import_commands.h"
#include "commands/link_commands.h"
#include "commands/look_commands.h"
#include "commands/note_slow_command.h"
#include "commands/ordering_commands.h"
#include "commands/read_commands.h"
#include "commands/reminder_commands.h"
#include "commands/step_commands.h"
#include "commands/task_commands.h"
#include "commands/undo_commands.h"

namespace brindo {

CommandRouter build_command_router() {
  CommandRouter router;
  register_note_slow_command(router);
  register_undo_commands(router);
  register_read_commands(router);
  register_look_commands(router);
  register_task_commands(router);
  register_step_commands(router);
  register_ordering_commands(router);
  register_container_commands(router);
  register_import_commands(router);
  register_attachment_commands(router);
  register_link_commands(router);
  register_reminder_commands(router);
  // A sink keeps a reference to its router, so make one only after the returned router is stored
  // where it will stay.
  return router;
}

}  // namespace brindo
