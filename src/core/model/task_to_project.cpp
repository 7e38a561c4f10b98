/*
 * Replaces a task by a project whose tasks are the former steps. Everything needed from the old
 * task is read first, inside the transaction; then the project is inserted, because each new task
 * stores its id, and the steps are turned over one by one. The old task is marked deleted last,
 * and the commit makes the whole change stand at once. An error at any point returns before the
 * commit.
 */
#include "core/model/task_to_project.h"

#include <optional>
#include <vector>

#include "core/model/conversion_parts.h"
#include "core/model/new_sort.h"
#include "core/model/undo_label.h"
#include "core/store/entity.h"
#include "core/store/txn.h"

namespace brindo {

namespace {

struct TaskToConvert {
  std::string title;
  std::string notes;
  std::optional<std::string> area_id;
  std::optional<std::string> due;
  std::optional<std::string> project_id;
  std::string created_at;
};

struct StepToConvert {
  std::string id;
  std::string title;
  bool done = false;
  std::optional<std::string> done_at;
};

// A task already marked deleted gives no row, so converting the same task twice fails here, before
// anything is written.
Result<TaskToConvert> read_task(Connection& conn, std::string_view id) {
  return conn.query_row(
      "SELECT title, notes, area_id, due, project_id, created_at FROM tasks "
      "WHERE id = ?1 AND deleted = 0",
      {id}, [](const Statement& s) -> Result<TaskToConvert> {
        return TaskToConvert{BRINDO_TRY(s.get<std::string>(0)),
                             BRINDO_TRY(s.get<std::string>(1)),
                             BRINDO_TRY(s.get<std::optional<std::string>>(2)),
                             BRINDO_TRY(s.get<std::optional<std::string>>(3)),
                             BRINDO_TRY(s.get<std::optional<std::string>>(4)),
                             BRINDO_TRY(s.get<std::string>(5))};
      });
}

// The order matters to the caller, which numbers the new tasks by it: steps with sort 5 and 9
// become tasks with sort 1 and 2. Equal sort values fall back to the creation time.
Result<std::vector<StepToConvert>> read_steps(Connection& conn, std::string_view task_id) {
  return conn.query_rows(
      "SELECT id, title, done, done_at FROM steps WHERE task_id = ?1 AND deleted = 0 "
      "ORDER BY sort, created_at",
      {task_id}, [](const Statement& s) -> Result<StepToConvert> {
        return StepToConvert{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1)),
                             BRINDO_TRY(s.get<bool>(2)),
                             BRINDO_TRY(s.get<std::optional<std::string>>(3))};
      });
}

// The task's own area, else the area of its project (deleted or not).
Result<std::optional<std::string>> project_area(Connection& conn, const TaskToConvert& task) {
  // A task with neither area nor project gives none, which is no error; the new project then has
  // no area.
  if (task.area_id) return task.area_id;
  if (!task.project_id) return std::optional<std::string>();
  return conn.query_value<std::optional<std::string>>("SELECT area_id FROM projects WHERE id = ?1",
                                                      {*task.project_id});
}

}  // namespace

Result<std::string> task_to_project(Store& store, std::string_view task_id) {
  // The label needs the title, which is not read yet, so the transaction starts with an empty one
  // and is relabelled below.
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  const auto task = BRINDO_TRY(read_task(store.conn, task_id));
  const auto area_id = BRINDO_TRY(project_area(store.conn, task));
  const auto steps = BRINDO_TRY(read_steps(store.conn, task_id));
  // Read once, as every new task gets the same contexts.
  const auto context_ids = BRINDO_TRY(live_context_ids(store.conn, task_id));

  txn.relabel(quoted_label("Make", task.title) + " a project");
  FieldValues project{{"title", task.title},
                      {"notes", task.notes},
                      {"status", "active"},
                      {"sort", new_item_sort(store)}};
  // Area and due day are added only when present, so no null is passed for them.
  if (area_id) project.emplace_back("area_id", *area_id);
  if (task.due) project.emplace_back("due", *task.due);
  auto project_id = BRINDO_TRY(insert_row(txn, EntityKind::Project, project));

  double n = 1;
  for (const auto& step : steps) {
    FieldValues fields{
        {"title", step.title}, {"list", "next"}, {"project_id", project_id}, {"sort", n}};
    // An open step passes no status or completion time to the insert.
    if (step.done) {
      fields.emplace_back("status", "done");
      fields.emplace_back("completed_at", step.done_at.value_or(task.created_at));
    }
    const auto new_task = BRINDO_TRY(insert_row(txn, EntityKind::Task, fields));
    BRINDO_TRY(tag_with_contexts(txn, new_task, context_ids));
    // Only the deleted mark is set, so the step's row keeps its title and its link to the old
    // task.
    BRINDO_TRY(set_field(txn, EntityKind::Step, step.id, "deleted", 1));
    n += 1;
  }
  BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "deleted", 1));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return project_id;
}

}  // namespace brindo
