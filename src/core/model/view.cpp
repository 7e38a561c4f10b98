/*
 * Maps each view kind to a fixed name, taking the names of the five list-backed views from
 * task_list_name so that a view and its list cannot drift apart.
 */
#include "core/model/view.h"

#include "core/model/task_list.h"

namespace brindo {

std::string_view view_kind_name(ViewKind kind) {
  switch (kind) {
    case ViewKind::Inbox:
      return task_list_name(TaskList::Inbox);
    case ViewKind::Today:
      return "today";
    case ViewKind::Next:
      return task_list_name(TaskList::Next);
    case ViewKind::Waiting:
      return task_list_name(TaskList::Waiting);
    case ViewKind::Scheduled:
      return "scheduled";
    case ViewKind::Someday:
      return task_list_name(TaskList::Someday);
    case ViewKind::Reminders:
      return task_list_name(TaskList::Reminders);
    case ViewKind::Starred:
      return "starred";
    case ViewKind::Logbook:
      return "logbook";
    case ViewKind::Context:
      return "context";
    case ViewKind::Area:
      return "area";
    case ViewKind::Project:
      return "project";
    case ViewKind::Search:
      return "search";
  }
  // Reached only by a value outside the enumerators. With no default case in the switch, compilers
  // can warn when a new kind lacks a name.
  return task_list_name(TaskList::Inbox);
}

}  // namespace brindo
