#pragma once
// The lists a task can be on, with the one table of their stored names and shown names. Every
// check of a `list` value goes through here.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace brindo {

enum class TaskList { Inbox, Next, Waiting, Someday, Reminders };

inline constexpr std::array<TaskList, 5> kAllTaskLists = {
    TaskList::Inbox, TaskList::Next, TaskList::Waiting, TaskList::Someday, TaskList::Reminders};

// The name stored in `tasks.list`, the lower-case name of the list (inbox, next, waiting,
// someday, reminders).
std::string_view task_list_name(TaskList list);
// The list of that stored name, compared exactly (lower case); nullopt for any other text.
std::optional<TaskList> parse_task_list(std::string_view name);
// The name a person reads: "Inbox", "Next Actions", "Waiting For", "Someday/Maybe",
// "Reminders".
std::string_view task_list_title(TaskList list);

// A task's list as its row holds it: one of the five, or a name this version does not know (a
// newer version's, come through sync), kept as stored so that it passes on unchanged.
class StoredList {
 public:
  StoredList() = default;
  StoredList(TaskList list) : known_(list) {}  // NOLINT: a list is a stored list
  // Reads a stored name.
  static StoredList from_name(std::string name);

  // The list, when it is one of the five.
  std::optional<TaskList> known() const { return known_; }
  bool is(TaskList list) const { return known_ == list; }
  // The name as stored.
  std::string_view name() const { return known_ ? task_list_name(*known_) : other_; }

  friend bool operator==(const StoredList&, const StoredList&) = default;

 private:
  std::optional<TaskList> known_;
  std::string other_;  // the stored name when it is none of the five
};

}  // namespace brindo
