#pragma once
// The sidebar counts: the length of eight lists and the overdue count. Read on the caller's
// connection outside any transaction; the first error ends it.

#include <cstdint>
#include <string_view>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/model/view.h"
#include "core/model/views.h"
#include "core/store/store.h"

namespace brindo {

struct ViewCounts {
  std::int64_t inbox = 0;
  std::int64_t today = 0;
  std::int64_t next = 0;
  std::int64_t waiting = 0;
  std::int64_t scheduled = 0;
  std::int64_t someday = 0;
  std::int64_t reminders = 0;
  std::int64_t starred = 0;
  std::int64_t overdue = 0;

  friend bool operator==(const ViewCounts&, const ViewCounts&) = default;
};

// Keys inbox, today, next, waiting, scheduled, someday, reminders, starred, overdue.
Json to_json(const ViewCounts& counts);

// The number of rows `view` gives for `day` (LIMITs included), or its error: count(*) over the
// same condition instead of reading the rows.
[[nodiscard]] Result<std::int64_t> view_length(Store& store, const View& view,
                                               std::string_view day);

// Live open tasks due before `day`, outside Someday/Maybe and Reminders, whose project (live or
// deleted) is active or absent. The stored list counts here, not the effective one.
[[nodiscard]] Result<std::int64_t> count_overdue(Store& store, std::string_view day);

// overdue, then the lengths of inbox, today, next, waiting, scheduled, someday, reminders and
// starred for `day`, all counted in one pass over the open tasks (open_work.h).
[[nodiscard]] Result<ViewCounts> view_counts(Store& store, std::string_view day);

}  // namespace brindo
