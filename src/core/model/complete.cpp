#include "core/model/complete.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/day_text.h"
#include "core/model/undo_label.h"
#include "core/recur/occurrence.h"
#include "core/recur/recurrence.h"
#include "core/store/txn.h"

namespace brindo {

namespace {

// What completing a task reads inside its transaction.
struct TaskToComplete {
  std::string title;
  std::string status;
  std::string rule;
  Json due;
  Json defer_until;
  Json reminder_at;
  std::vector<std::string> ticked_steps;
};

Result<TaskToComplete> read_task_to_complete(Store& store, std::string_view task_id) {
  TaskToComplete t;
  t.title = BRINDO_TRY(read_text_field(store, EntityKind::Task, task_id, "title"));
  t.status = BRINDO_TRY(read_text_field(store, EntityKind::Task, task_id, "status"));
  t.rule = BRINDO_TRY(read_text_field(store, EntityKind::Task, task_id, "recurrence"));
  t.due = BRINDO_TRY(read_field(store.conn, EntityKind::Task, task_id, "due"));
  t.defer_until = BRINDO_TRY(read_field(store.conn, EntityKind::Task, task_id, "defer_until"));
  t.reminder_at = BRINDO_TRY(read_field(store.conn, EntityKind::Task, task_id, "reminder_at"));
  t.ticked_steps = BRINDO_TRY(store.conn.query_column<std::string>(
      "SELECT id FROM steps WHERE task_id = ?1 AND deleted = 0 AND done = 1", {task_id}));
  return t;
}

// Records the finished occurrence and moves the task on to the rule's next date.
Status move_on(Txn& txn, std::string_view task_id, const TaskToComplete& task,
               const Recurrence& rule, const std::string& now) {
  const auto& due_text = task.due.get_ref<const std::string&>();
  const CivilDate due = BRINDO_TRY(parse_date(due_text));
  const CivilDate next = BRINDO_TRY(next_occurrence(rule, due));
  const std::int64_t shift = days_since_epoch(next) - days_since_epoch(due);

  BRINDO_TRY(insert_row_with_id(
      txn, EntityKind::Completion, std::string(task_id) + ":" + due_text,
      {{"task_id", std::string(task_id)}, {"completed_at", now}, {"due", due_text}}));
  BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "due", format_date(next)));
  if (task.defer_until.is_string()) {
    const auto start = parse_date(task.defer_until.get_ref<const std::string&>());
    if (start) {
      const CivilDate moved = BRINDO_TRY(add_days(*start, shift));
      BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "defer_until", format_date(moved)));
    }
  }
  if (task.reminder_at.is_string()) {
    const auto moved =
        BRINDO_TRY(shift_day_text(task.reminder_at.get_ref<const std::string&>(), shift));
    if (moved) BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "reminder_at", *moved));
  }
  for (const auto& step : task.ticked_steps)
    BRINDO_TRY(set_field(txn, EntityKind::Step, step, "done", 0));
  return set_field(txn, EntityKind::Task, task_id, "my_day", nullptr);
}

// Completes the task, or, given the occurrence the caller saw, stores nothing and answers
// false when that occurrence is no longer the task's open one.
Result<bool> complete_task(Store& store, std::string_view task_id,
                           const std::optional<SeenOccurrence>& seen) {
  // The task is read under the write lock: another process completing it or moving its due
  // date meanwhile is seen, so no completion is lost and the due date never goes back.
  Txn txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  const TaskToComplete task = BRINDO_TRY(read_task_to_complete(store, task_id));
  txn.relabel(quoted_label("Complete", task.title));
  const std::string now = store.now_rfc3339();

  std::optional<Recurrence> rule;
  if (!task.rule.empty()) rule = BRINDO_TRY(parse_recurrence_json(task.rule));
  const bool repeats = rule && task.due.is_string();
  if (seen) {
    // A missing task reads as no status and fails below, as it does without `seen`.
    const bool finished = !task.status.empty() && task.status != "open";
    const bool moved_on = repeats && task.due.get_ref<const std::string&>() != seen->due;
    if (finished || moved_on) return false;  // the transaction rolls back: nothing is written
  }
  if (repeats) {
    BRINDO_TRY(move_on(txn, task_id, task, *rule, now));
  } else {
    BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "status", "done"));
    BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "completed_at", now));
  }
  BRINDO_TRY(commit_txn(std::move(txn)));
  return true;
}

}  // namespace

Status complete(Store& store, std::string_view task_id) {
  BRINDO_TRY(complete_task(store, task_id, std::nullopt));
  return {};
}

Result<bool> complete_seen(Store& store, std::string_view task_id, const SeenOccurrence& seen) {
  return complete_task(store, task_id, seen);
}

Status reopen(Store& store, std::string_view task_id) {
  Txn txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  txn.relabel(quoted_label("Reopen",
                           BRINDO_TRY(read_text_field(store, EntityKind::Task, task_id, "title"))));
  BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "status", "open"));
  BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "completed_at", nullptr));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

}  // namespace brindo
