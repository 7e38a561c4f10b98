#pragma once
// The commands that capture and change tasks. Each reads its arguments in the order below,
// runs one task-model operation as its store step and answers null or the new row's id; the
// undo label is the operation's own.
//   capture          title (text), placement (Placement, optional),  the new task's id
//                    id (text: a lower-case UUID, optional)
//   update_task      id (text), changes (object)                     null
//   complete         id (text)                                       null
//   reopen           id (text)                                       null
//   move_task        id (text), target (Target)                      null
//   delete_task      id (text)                                       null
//   set_context      taskId, contextId (text), on (flag)             null
//   task_to_project  id (text)                                       the new project's id
//   task_into        id (text), target (text: a task id)             null
//   attach_into      taskId, targetId (text)                         null
// capture without a placement (absent or null) captures with the empty placement: the Inbox.
// capture with an id stores the task under it, once: while a task with that id exists it stores
// nothing and answers the id (capture_as).

#include "commands/command_router.h"

namespace brindo {

void register_task_commands(CommandRouter& router);

}  // namespace brindo
