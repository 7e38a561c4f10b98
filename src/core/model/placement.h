#pragma once
// Where a captured task lands. Every field is optional; the empty placement puts the task
// into the Inbox. The ids are written to the new task unchanged and are not looked up.

#include <optional>
#include <string>

namespace brindo {

struct Placement {
  // The stored name of one of the five lists (task_list.h; exact, lower case); any other
  // text is refused by create_task.
  std::optional<std::string> list = std::nullopt;
  std::optional<std::string> project_id = std::nullopt;
  std::optional<std::string> area_id = std::nullopt;
  // The "YYYY-MM-DD" day on which the task is picked for Today.
  std::optional<std::string> my_day = std::nullopt;
  // The new task is tagged with this context.
  std::optional<std::string> context_id = std::nullopt;

  friend bool operator==(const Placement&, const Placement&) = default;
};

}  // namespace brindo
