#pragma once
// Reads the repeat pattern of a Microsoft To Do task (the `pattern` member of its `recurrence`
// object, as the To Do export and Microsoft Graph give it) into a Recurrence.

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/recur/recurrence.h"

namespace brindo {

// `type` must be one of the six kind names, case included; otherwise the read fails with
// "unknown recurrence type " and the type in double quotes (the empty text when `type` is
// missing or not a string, JSON null for a missing pattern included). Lenient elsewhere:
//   daysOfWeek  a string gives a list of that one name, an array its string elements (others
//               skipped), anything else the empty list; names are copied unchanged;
//   interval    a non-negative integer (its lowest 32 bits), 0 giving 1; otherwise 1;
//   dayOfMonth, month  a non-negative integer (its lowest 32 bits); otherwise 0;
//   index       a string, read only for the two relative kinds.
[[nodiscard]] Result<Recurrence> recurrence_from_mstodo(const Json& pattern);

}  // namespace brindo
