/*
 * Folds one project into another as a single task. project_into reads both projects and divides
 * the old tasks into those that move over whole and those that become steps, gathering the notes
 * of the latter on the way. Writing starts only after this reading: the new task first, since the
 * steps need its id, then the steps, the moved tasks and last the old project's deletion. A
 * failure at any point returns before commit_txn, so the one transaction covers everything.
 */
#include "core/model/project_to_task.h"

#include <optional>
#include <vector>

#include "core/base/text.h"
#include "core/model/conversion_parts.h"
#include "core/model/undo_label.h"
#include "core/store/entity.h"
#include "core/store/txn.h"

namespace brindo {

namespace {

struct ProjectToFold {
  std::string title;
  std::string notes;
  std::optional<std::string> due;
  std::string created_at;
};

struct TaskToFold {
  std::string id;
  std::string title;
  std::string status;
  std::string notes;
  std::optional<std::string> due;
  std::optional<std::string> waiting_for;
  std::optional<std::string> recurrence;
  std::optional<std::string> completed_at;
};

// A folded task as a step of the new task.
struct StepRecord {
  std::string task_id;
  std::string title;
  bool done = false;
  std::optional<std::string> done_at;
};

Result<ProjectToFold> read_project(Connection& conn, std::string_view id) {
  return conn.query_row(
      "SELECT title, notes, due, created_at FROM projects WHERE id = ?1 AND deleted = 0", {id},
      [](const Statement& s) -> Result<ProjectToFold> {
        return ProjectToFold{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1)),
                             BRINDO_TRY(s.get<std::optional<std::string>>(2)),
                             BRINDO_TRY(s.get<std::string>(3))};
      });
}

// `status = 'done'` evaluates to 0 or 1 in SQLite, so tasks not yet done come first. The steps and
// the note blocks both inherit this order.
Result<std::vector<TaskToFold>> read_tasks(Connection& conn, std::string_view project_id) {
  return conn.query_rows(
      "SELECT id, title, status, notes, due, waiting_for, recurrence, completed_at FROM tasks\n"
      "              WHERE project_id = ?1 AND deleted = 0 AND status <> 'dropped' "
      "ORDER BY status = 'done', sort, created_at",
      {project_id}, [](const Statement& s) -> Result<TaskToFold> {
        return TaskToFold{BRINDO_TRY(s.get<std::string>(0)),
                          BRINDO_TRY(s.get<std::string>(1)),
                          BRINDO_TRY(s.get<std::string>(2)),
                          BRINDO_TRY(s.get<std::string>(3)),
                          BRINDO_TRY(s.get<std::optional<std::string>>(4)),
                          BRINDO_TRY(s.get<std::optional<std::string>>(5)),
                          BRINDO_TRY(s.get<std::optional<std::string>>(6)),
                          BRINDO_TRY(s.get<std::optional<std::string>>(7))};
      });
}

// "[x] title" or "[ ] title" for each live step of the task, in step order.
Result<std::vector<std::string>> step_lines(Connection& conn, std::string_view task_id) {
  return conn.query_rows(
      "SELECT title, done FROM steps WHERE task_id = ?1 AND deleted = 0 ORDER BY sort, created_at",
      {task_id}, [](const Statement& s) -> Result<std::string> {
        const auto title = BRINDO_TRY(s.get<std::string>(0));
        return std::string(BRINDO_TRY(s.get<bool>(1)) ? "[x] " : "[ ] ") + title;
      });
}

// The block the folded task leaves in the new task's notes; empty when it carries nothing.
Result<std::string> notes_block(Connection& conn, const TaskToFold& task) {
  // The title does not count as content: with no due day, notes or steps, `lines` stays empty and
  // the caller gets empty text.
  std::vector<std::string> lines;
  if (task.due) lines.push_back("was due " + *task.due);
  if (const auto notes = trim_white_space(task.notes); !notes.empty()) lines.emplace_back(notes);
  for (auto& line : BRINDO_TRY(step_lines(conn, task.id))) lines.push_back(std::move(line));
  return titled_block(task.title, lines).value_or(std::string());
}

// A task "Get quote" waiting on "supplier" becomes "Get quote (waiting on supplier)"; the name
// goes into the title because StepRecord has no field for it.
StepRecord step_record(const TaskToFold& task) {
  std::string title = task.title;
  if (task.waiting_for && !task.waiting_for->empty())
    title += " (waiting on " + *task.waiting_for + ")";
  return StepRecord{task.id, std::move(title), task.status == "done", task.completed_at};
}

}  // namespace

// max over no rows is NULL, which COALESCE turns into 0, so an empty project gives 1; a largest
// sort of 7.5 gives 8.5.
Result<double> next_sort_in_project(Connection& conn, std::string_view project_id) {
  return conn.query_value<double>(
      "SELECT COALESCE(max(sort), 0) + 1 FROM tasks WHERE project_id = ?1 AND deleted = 0",
      {project_id});
}

Result<std::string> project_into(Store& store, std::string_view project_id,
                                 std::string_view target_id) {
  if (project_id == target_id) return fail("a project can't go inside itself");
  // The label quotes both titles, which are read only inside the transaction, so it starts empty
  // and relabel fills it in before the commit.
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  const auto project = BRINDO_TRY(read_project(store.conn, project_id));
  const auto target_title = BRINDO_TRY(store.conn.query_value<std::string>(
      "SELECT title FROM projects WHERE id = ?1 AND deleted = 0", {target_id}));

  std::vector<std::string> kept;
  std::vector<StepRecord> steps;
  std::string blocks;
  for (const auto& task : BRINDO_TRY(read_tasks(store.conn, project_id))) {
    // A repeating task must still be open to move over whole; a done one falls through and becomes
    // a ticked step.
    if (task.recurrence && task.status == "open") {
      kept.push_back(task.id);
      continue;
    }
    const auto block = BRINDO_TRY(notes_block(store.conn, task));
    // The separator goes in front of each block but the first, so none is left hanging at either
    // end.
    if (!block.empty()) blocks += (blocks.empty() ? "" : "\n\n") + block;
    steps.push_back(step_record(task));
  }
  const std::string notes = blocks.empty()
                                ? std::string(trim_white_space(project.notes))
                                : append_notes_block(trim_white_space(project.notes), blocks);
  // Taken before any task is added or moved: with a largest sort of 4 in the target the new task
  // gets 5. The kept tasks bring their own sorts along and do not count here.
  const double sort = BRINDO_TRY(next_sort_in_project(store.conn, target_id));

  const std::string label = "Move project \"" + shorten_title(project.title) + "\" into \"" +
                            shorten_title(target_title) + "\"";
  txn.relabel(label);
  FieldValues fields{{"title", project.title}, {"notes", notes},
                     {"list", "next"},         {"project_id", std::string(target_id)},
                     {"sort", sort},           {"created_at", project.created_at}};
  if (project.due) fields.emplace_back("due", *project.due);
  const auto task_id = BRINDO_TRY(insert_row(txn, EntityKind::Task, fields));

  double n = 1;
  // Steps are numbered 1, 2, 3 in reading order. Each source task is only marked deleted; its own
  // steps are not touched, as their text is already in the notes.
  for (const auto& step : steps) {
    BRINDO_TRY(insert_row(txn, EntityKind::Step,
                          {{"task_id", task_id},
                           {"title", step.title},
                           {"done", step.done ? 1 : 0},
                           {"done_at", optional_json(step.done_at)},
                           {"sort", n}}));
    BRINDO_TRY(set_field(txn, EntityKind::Task, step.task_id, "deleted", 1));
    n += 1;
  }
  // Only project_id is set, so the repeat rule stays on the task. Without this the task would
  // remain in the deleted project, as dropped ones do.
  for (const auto& id : kept)
    BRINDO_TRY(set_field(txn, EntityKind::Task, id, "project_id", std::string(target_id)));
  BRINDO_TRY(set_field(txn, EntityKind::Project, project_id, "deleted", 1));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return task_id;
}

}  // namespace brindo
