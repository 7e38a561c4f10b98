#pragma once
// Areas, contexts and projects: the containers tasks are filed into. Each command is one store
// step that calls one operation of the task model, which writes the undo label.
//   create_area     title (text)                        the new area's id
//   create_context  name (text)                         the new context's id
//   create_project  title (text), areaId (optional)     the new project's id
//   update_project  id (text), changes (object)         null
//   rename          kind (text), id (text), name (text) null
//   delete_item     kind (text), id (text)              null
//   project_into    projectId (text), targetId (text)   the id of the task the project became
// The kind word of rename and delete_item is an entity kind name, matched exactly inside the
// store step; any other word fails with "unknown entity <word>" and writes nothing. The
// model's own failures ("empty name", "A project needs a name", "project field <key> is not
// editable", "a project can't go inside itself", the store's "does not exist" and "Query
// returned no rows") reach the page as their text.

#include "commands/command_router.h"

namespace brindo {

void register_container_commands(CommandRouter& router);

}  // namespace brindo
