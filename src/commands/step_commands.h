#pragma once
// The commands on the steps of a task's checklist. Each reads its arguments in the order
// below, runs one task-model operation as its store step and answers null or the new row's id.
//   add_step      taskId (text), title (text)                         the new step's id
//   update_step   id (text), title (optional text), done (optional flag)   null
//   delete_step   id (text)                                           null
//   step_to_task  id (text: a step id)                                the new task's id
// update_step with neither a title nor done changes nothing and still answers null.

#include "commands/command_router.h"

namespace brindo {

void register_step_commands(CommandRouter& router);

}  // namespace brindo
