#pragma once
// The task fields of add_task and update_task: tool arguments turned into a map from task
// column to new value (null clears), and repeat words turned into a stored repeat rule.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/store/store.h"

namespace brindo {

using ToolTaskFields = std::map<std::string, Json>;

// Reads title, notes, due, start, reminder, waiting_for, starred, urgent, next_action, today,
// project and area (not repeat) into task columns:
//   title -> title (trimmed; blank is ignored); notes -> notes (as received);
//   due, start, reminder, waiting_for -> due, defer_until, reminder_at, waiting_for (trimmed;
//     blank or null clears);
//   starred, urgent -> important, urgent; next_action -> later (0 for true, 1 for false);
//   today -> my_day (`today` for true, null for false);
//   project, area -> project_id, area_id (resolved by name or id; blank is ignored).
// An absent argument gives no key. A value of the wrong JSON type is refused, naming the
// argument: "'<key>' needs text" or "'<key>' needs true or false" (null counts as absent, and
// clears the four clearable texts). The first error ends it; a project error comes before an
// area error. Reads the store only to resolve names.
[[nodiscard]] Result<ToolTaskFields> task_changes_from_args(Store& store, std::string_view today,
                                                            const Json& arguments);

// The outcome of a `repeat` argument: `rule` is the compact JSON text of the rule, or empty
// to stop repeating; `due` is the first date ("YYYY-MM-DD") when the rule counts from today.
struct RepeatChange {
  std::string rule;
  std::optional<std::string> due;
};

// Reads `repeat`: nothing when absent; null, blank text, or no/off/none/never (any case) stop
// repeating; other text goes to the repeat-words parser; any other value is read as a stored
// rule object, else fails with "repeat: give it in words, e.g. \"weekly on mon\"" above the
// reader's error. The rule counts from the first ten characters of `due_change` when it is
// text, else of `stored_due`, when they read as "YYYY-MM-DD"; otherwise from `today`, and then
// its first date on or after today comes back as `due`.
[[nodiscard]] Result<std::optional<RepeatChange>> parse_repeat_words(
    const Json& arguments, const Json* due_change, const std::optional<std::string>& stored_due,
    std::string_view today);

// The rule as the task column takes it: the rule text, or null to stop repeating.
Json recurrence_value(const RepeatChange& change);

}  // namespace brindo
