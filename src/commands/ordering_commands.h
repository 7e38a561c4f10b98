#pragma once
// The orders the user gives by dragging, and a list put back into the program's own order.
// Every command is one store step that calls one ordering operation of the task model and
// answers null; the operation writes the undo label.
//   reorder           ids (texts)                 tasks of a list, "Reorder"
//   reorder_today     ids (texts)                 the Today list, "Reorder Today"
//   reorder_projects  ids (texts)                 the projects, "Reorder projects"
//   reorder_steps     taskId (text), ids (texts)  one task's live steps, "Reorder steps"
//   app_order         view (View)                 the view's open tasks, "Back to app order",
//                                                 against today's local date, read anew on
//                                                 every attempt of the store step
// The model's own failures reach the page as their text ("those are not this task's steps",
// "Query returned no rows", "task <id> does not exist"); nothing is written then.

#include "commands/command_router.h"

namespace brindo {

void register_ordering_commands(CommandRouter& router);

}  // namespace brindo
