#pragma once
// The commands the page reads its screens with. None of them changes the database.
//   sidebar            no arguments   SidebarInfo (sidebar_info.h)
//   view               view (View)    the open tasks of the list, TaskRow objects
//   completed          view (View)    the done tasks shown under the list, TaskRow objects
//   finished_projects  no arguments   done and dropped projects, most recently finished first
//   project            id (text)      {id, title, notes, status, area_id, due}, deleted or not
//   task               id (text)      TaskDetail
//   db_path            no arguments   the path of the open database file
//   take_tapped        no arguments   the task id a start-up link kept, once; else null
//   take_shared        no arguments   null (only the phone edition receives shared text)
// "Today" is the local date of the state's wall clock, taken anew on every attempt of a store
// step.

#include "commands/command_router.h"

namespace brindo {

void register_read_commands(CommandRouter& router);

}  // namespace brindo
