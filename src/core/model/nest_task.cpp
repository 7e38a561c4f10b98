/*
 * Turns a task into steps of another task. task_into first reads the task, its steps, its
 * attachment ids and the target's title, notes and last step position, and only then starts to
 * write, so every write works from the state before the change. The writes add new step rows to
 * the target, extend its notes, hand over the attachments and mark the source deleted, all in one
 * transaction that is committed last.
 */
#include "core/model/nest_task.h"

#include <optional>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/model/conversion_parts.h"
#include "core/model/steps.h"
#include "core/model/undo_label.h"
#include "core/store/entity.h"
#include "core/store/txn.h"

namespace brindo {

namespace {

struct TaskToNest {
  std::string title;
  std::string notes;
  std::optional<std::string> due;
  std::optional<std::string> recurrence;
  std::string status;
  std::optional<std::string> completed_at;
};

// Has no sort field: the order of the rows from read_steps carries the position, and task_into
// gives out new sort values.
struct StepToCopy {
  std::string title;
  std::int64_t done = 0;
  std::optional<std::string> done_at;
};

Result<TaskToNest> read_task_to_nest(Connection& conn, std::string_view id) {
  return conn.query_row(
      "SELECT title, notes, due, recurrence, status, completed_at FROM tasks "
      "WHERE id = ?1 AND deleted = 0",
      {id}, [](const Statement& s) -> Result<TaskToNest> {
        return TaskToNest{BRINDO_TRY(s.get<std::string>(0)),
                          BRINDO_TRY(s.get<std::string>(1)),
                          BRINDO_TRY(s.get<std::optional<std::string>>(2)),
                          BRINDO_TRY(s.get<std::optional<std::string>>(3)),
                          BRINDO_TRY(s.get<std::string>(4)),
                          BRINDO_TRY(s.get<std::optional<std::string>>(5))};
      });
}

// created_at settles the order of steps that share a sort value.
Result<std::vector<StepToCopy>> read_steps(Connection& conn, std::string_view task_id) {
  return conn.query_rows(
      "SELECT title, done, done_at FROM steps WHERE task_id = ?1 AND deleted = 0 "
      "ORDER BY sort, created_at",
      {task_id}, [](const Statement& s) -> Result<StepToCopy> {
        return StepToCopy{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::int64_t>(1)),
                          BRINDO_TRY(s.get<std::optional<std::string>>(2))};
      });
}

// The block about the task for the target's notes: "<title>:" and a line per part, or nothing
// when the task has neither a due day nor notes.
std::optional<std::string> notes_block(const TaskToNest& task) {
  std::vector<std::string> parts;
  if (task.due) parts.push_back("was due " + *task.due);
  // Notes of nothing but white space add no part, so with no due day either the list of parts
  // stays empty and there is no block.
  if (const auto notes = trim_white_space(task.notes); !notes.empty()) parts.emplace_back(notes);
  return titled_block(task.title, parts);
}

}  // namespace

Status task_into(Store& store, std::string_view task_id, std::string_view target_id) {
  // Tested before the transaction opens; otherwise the task would gain steps and then be deleted
  // along with them.
  if (task_id == target_id) return fail("a task can't go inside itself");
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  const auto task = BRINDO_TRY(read_task_to_nest(store.conn, task_id));
  // Any stored rule stops the move, and it does so before the first write.
  if (task.recurrence)
    return fail("\"" + shorten_title(task.title) + "\" repeats, and a step can't repeat");
  struct TargetRow {
    std::string title, notes;
  };
  const auto target = BRINDO_TRY(store.conn.query_row(
      "SELECT title, notes FROM tasks WHERE id = ?1 AND deleted = 0", {target_id},
      [](const Statement& s) -> Result<TargetRow> {
        return TargetRow{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1))};
      }));
  const auto steps = BRINDO_TRY(read_steps(store.conn, task_id));
  const auto attachments = BRINDO_TRY(store.conn.query_column<std::string>(
      "SELECT id FROM attachments WHERE task_id = ?1 AND deleted = 0", {task_id}));
  const auto block = notes_block(task);
  // Taken before the inserts, which all count up from it. With a base of 7 the task itself gets 8
  // and its steps get 9, 10 and so on.
  const double base = BRINDO_TRY(max_step_sort(store.conn, target_id));

  const std::string label =
      quoted_label("Make", task.title) + " a step of \"" + shorten_title(target.title) + "\"";
  txn.relabel(label);
  // Any other status gives an unticked step with a null done_at, even when completed_at holds a
  // value.
  const bool done = task.status == "done";
  BRINDO_TRY(insert_row(txn, EntityKind::Step,
                        {{"task_id", std::string(target_id)},
                         {"title", task.title},
                         {"done", done ? 1 : 0},
                         {"done_at", done ? optional_json(task.completed_at) : Json(nullptr)},
                         {"sort", base + 1}}));
  double sort = base + 2;
  for (const auto& step : steps) {
    BRINDO_TRY(insert_row(txn, EntityKind::Step,
                          {{"task_id", std::string(target_id)},
                           {"title", step.title},
                           {"done", step.done},
                           {"done_at", optional_json(step.done_at)},
                           {"sort", sort}}));
    sort += 1;
  }
  // Without a block the target's notes are left alone. With one, the new text is built from the
  // notes read above, which nothing has written since.
  if (block)
    BRINDO_TRY(set_field(txn, EntityKind::Task, target_id, "notes",
                         append_notes_block(target.notes, *block)));
  for (const auto& id : attachments)
    BRINDO_TRY(set_field(txn, EntityKind::Attachment, id, "task_id", std::string(target_id)));
  // Sets a flag on the row rather than removing it; the original steps are not touched, as the
  // target received copies.
  BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "deleted", 1));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

}  // namespace brindo
