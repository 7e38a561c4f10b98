#pragma once
// One task in full for the task editor: its list item with notes, reminder, repeat rule,
// creation time, context tags, steps, repeat history and attachments. Only reads, on the
// caller's connection, without a transaction. A deleted or finished task reads like any other.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/model/attachments_list.h"
#include "core/model/task_row.h"
#include "core/recur/recurrence.h"
#include "core/store/store.h"

namespace brindo {

struct StepInfo {
  std::string id;
  std::string title;
  bool done = false;  // true only for a non-zero integer
  std::string created_at;

  friend bool operator==(const StepInfo&, const StepInfo&) = default;
};

// One finished occurrence of a repeating task.
struct CompletionInfo {
  std::optional<std::string> completed_at;
  std::optional<std::string> due;

  friend bool operator==(const CompletionInfo&, const CompletionInfo&) = default;
};

struct TaskDetail {
  TaskRow row;
  std::string notes;
  std::optional<std::string> reminder_at;
  std::optional<Recurrence> recurrence;  // none when the column is NULL or does not read
  std::vector<std::string> context_ids;  // live tags, in the database's order
  std::vector<StepInfo> steps;           // live steps by sort, then created_at
  std::vector<CompletionInfo> history;   // the newest 30 live completions, newest first
  std::int64_t history_total = 0;        // all live completions
  std::string created_at;
  std::vector<AttachmentInfo> attachments;
};

// Keys id, title, done, created_at.
Json to_json(const StepInfo& step);
// Keys completed_at, due.
Json to_json(const CompletionInfo& completion);
// Keys row, notes, reminder_at, recurrence, context_ids, steps, history, history_total,
// created_at, attachments.
Json to_json(const TaskDetail& detail);

// Reads the task `id`. An id with no task row fails with "Query returned no rows" and nothing
// else is read; a column of the wrong type fails with the column-type error; any other database
// error passes up unchanged.
[[nodiscard]] Result<TaskDetail> task_detail(Store& store, std::string_view id);

}  // namespace brindo
