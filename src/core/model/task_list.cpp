/*
 * Maps the task lists to their stored and shown names through one table, and wraps stored names so
 * that unknown ones survive.
 */
#include "core/model/task_list.h"

namespace brindo {

namespace {

struct ListNames {
  TaskList list;
  std::string_view name;
  std::string_view title;
};

// The rows must follow the order of the TaskList enum, since names_of uses the enum value as an
// index: Waiting is 2 and must be the third row.
constexpr std::array<ListNames, 5> kListNames = {{
    {TaskList::Inbox, "inbox", "Inbox"},
    {TaskList::Next, "next", "Next Actions"},
    {TaskList::Waiting, "waiting", "Waiting For"},
    {TaskList::Someday, "someday", "Someday/Maybe"},
    {TaskList::Reminders, "reminders", "Reminders"},
}};

const ListNames& names_of(TaskList list) { return kListNames[static_cast<std::size_t>(list)]; }

}  // namespace

std::string_view task_list_name(TaskList list) { return names_of(list).name; }

std::optional<TaskList> parse_task_list(std::string_view name) {
  for (const ListNames& n : kListNames)
    if (n.name == name) return n.list;
  return std::nullopt;
}

std::string_view task_list_title(TaskList list) { return names_of(list).title; }

StoredList StoredList::from_name(std::string name) {
  StoredList stored;
  stored.known_ = parse_task_list(name);
  // The text is kept only when no list matched, so name() has one source.
  if (!stored.known_) stored.other_ = std::move(name);
  return stored;
}

}  // namespace brindo
