#pragma once
// The lists a task can be on, with the one table of their stored names and shown names. Every
// check of a `list` value goes through here.

#include <array>
#include <optional>
#include <string_view>

namespace brindo {

enum class TaskList { Inbox, Next, Waiting, Someday, Reminders };

inline constexpr std::array<TaskList, 5> kAllTaskLists = {
    TaskList::Inbox, TaskList::Next, TaskList::Waiting, TaskList::Someday, TaskList::Reminders};

// The name stored in `tasks.list`: "inbox", "next", "waiting", "someday", "reminders".
std::string_view task_list_name(TaskList list);
// The list of that stored name, compared exactly (lower case); nullopt for any other text.
std::optional<TaskList> parse_task_list(std::string_view name);
// The name a person reads: "Inbox", "Next Actions", "Waiting For", "Someday/Maybe",
// "Reminders".
std::string_view task_list_title(TaskList list);

}  // namespace brindo
