/*
 * Builds a task from a checklist step by combining the step's own fields with the place its parent
 * task holds. All reads happen after the transaction begins and before the first write, so a
 * missing step or parent ends the call with nothing inserted. The new row comes first, then its
 * context tags, which need the new id, and last the step is marked deleted. One commit covers all
 * three, so undo treats them as a single change.
 */
#include "core/model/step_to_task.h"

#include <optional>

#include "core/model/conversion_parts.h"
#include "core/model/task_list.h"
#include "core/model/undo_label.h"
#include "core/store/entity.h"
#include "core/store/txn.h"

namespace brindo {

namespace {

struct StepRow {
  std::string task_id;
  std::string title;
  bool done = false;
  std::optional<std::string> done_at;
};

struct ParentRow {
  StoredList list;
  std::optional<std::string> project_id;
  std::optional<std::string> area_id;
  double sort = 0;
  std::string created_at;
};

Result<StepRow> read_step(Connection& conn, std::string_view id) {
  return conn.query_row(
      "SELECT task_id, title, done, done_at FROM steps WHERE id = ?1 AND deleted = 0", {id},
      [](const Statement& s) -> Result<StepRow> {
        return StepRow{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1)),
                       BRINDO_TRY(s.get<bool>(2)),
                       BRINDO_TRY(s.get<std::optional<std::string>>(3))};
      });
}

// The parent is read whether it is deleted or not.
Result<ParentRow> read_parent(Connection& conn, std::string_view id) {
  // There is no filter on deleted here, unlike in read_step, so a live step can still be converted
  // after its parent was deleted.
  return conn.query_row(
      "SELECT list, project_id, area_id, sort, created_at FROM tasks WHERE id = ?1", {id},
      [](const Statement& s) -> Result<ParentRow> {
        return ParentRow{StoredList::from_name(BRINDO_TRY(s.get<std::string>(0))),
                         BRINDO_TRY(s.get<std::optional<std::string>>(1)),
                         BRINDO_TRY(s.get<std::optional<std::string>>(2)),
                         BRINDO_TRY(s.get<double>(3)), BRINDO_TRY(s.get<std::string>(4))};
      });
}

}  // namespace

Result<std::string> step_to_task(Store& store, std::string_view step_id) {
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  const auto step = BRINDO_TRY(read_step(store.conn, step_id));
  const auto parent = BRINDO_TRY(read_parent(store.conn, step.task_id));
  const auto context_ids = BRINDO_TRY(live_context_ids(store.conn, step.task_id));
  // TaskList::Next turns into a StoredList through that class's implicit constructor. A list name
  // outside the known five is not the Inbox, so it is carried over to the new task as stored.
  const StoredList list =
      parent.list.is(TaskList::Inbox) && parent.project_id ? TaskList::Next : parent.list;

  // The transaction begins with an empty label because the title it quotes is only known once the
  // step has been read.
  txn.relabel(quoted_label("Make step", step.title) + " a task");
  // A parent with sort 2 gives 2.001, which falls before a next task with sort 3, and no other row
  // needs renumbering.
  FieldValues fields{
      {"title", step.title}, {"list", std::string(list.name())}, {"sort", parent.sort + 0.001}};
  if (parent.project_id) fields.emplace_back("project_id", *parent.project_id);
  if (parent.area_id) fields.emplace_back("area_id", *parent.area_id);
  // An open step adds neither field, so the status of the new task is left to insert_row.
  if (step.done) {
    fields.emplace_back("status", "done");
    fields.emplace_back("completed_at", step.done_at.value_or(parent.created_at));
  }
  auto task_id = BRINDO_TRY(insert_row(txn, EntityKind::Task, fields));
  BRINDO_TRY(tag_with_contexts(txn, task_id, context_ids));
  BRINDO_TRY(set_field(txn, EntityKind::Step, step_id, "deleted", 1));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return task_id;
}

}  // namespace brindo
