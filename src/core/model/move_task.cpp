/*
 * Moves a task inside one transaction: move_task opens it, reads the title and current list into a
 * Moving, and lets the target's kind choose the function that does the writes. That function
 * builds the label and passes its writes to in_txn, which runs them in the transaction already
 * open. Only move_task commits, after the chosen function has returned, so an error passed up by
 * BRINDO_TRY skips the commit. The list in Moving is read before the first write, so the tests for
 * Inbox and Someday see where the task was, not where it is going.
 */
#include "core/model/move_task.h"

#include "core/model/conversion_parts.h"
#include "core/model/task_rules.h"
#include "core/model/undo_label.h"
#include "core/store/entity.h"
#include "core/store/txn.h"
#include "core/time/local_zone.h"

namespace brindo {

namespace {

// What every destination knows; read inside the move's transaction.
struct Moving {
  Store& store;
  // Refers to the local transaction of move_task, so a Moving must not be used once that
  // transaction has been handed to commit_txn.
  Txn& txn;
  std::string_view id;
  std::string title;  // as stored; labels shorten it
  StoredList list;    // the list before the move
};

std::string in_quotes(std::string_view title) { return "\"" + shorten_title(title) + "\""; }

// Labels the move's transaction `label` and runs `write` in it.
template <class F>
Status in_txn(const Moving& m, const std::string& label, F&& write) {
  // The transaction was begun with an empty label, because the title that the label quotes is read
  // only once it is open.
  m.txn.relabel(label);
  return write(m.txn);
}

// An Inbox task that gets a project, an area or a context has been clarified.
Status leave_inbox(Txn& txn, const Moving& m) {
  // A task on another list keeps it: this returns success without a write.
  if (!m.list.is(TaskList::Inbox)) return {};
  return set_task_list(txn, m.id, TaskList::Next);
}

Status move_to_list(const Moving& m, TargetKind kind) {
  // The same text is the value stored in `list` and the key for the name shown in the label.
  const std::string key(target_kind_name(kind));
  BRINDO_TRY(check_field(EntityKind::Task, "project_id"));
  const Json project = BRINDO_TRY(read_field(m.store.conn, EntityKind::Task, m.id, "project_id"));
  // False for a null project_id, so a task without a project gets the plain label and no project
  // write. "Buy milk" filed in a project gives: Move "Buy milk" to Inbox, out of its project.
  const bool out_of_project = kind == TargetKind::Inbox && project.is_string();
  const std::string label = quoted_label("Move", m.title) +
                            (out_of_project ? std::string(" to Inbox, out of its project")
                                            : " to " + std::string(list_display_name(key)));
  return in_txn(m, label, [&](Txn& txn) -> Status {
    BRINDO_TRY(set_field(txn, EntityKind::Task, m.id, "list", key));
    if (out_of_project) BRINDO_TRY(set_field(txn, EntityKind::Task, m.id, "project_id", nullptr));
    if (kind == TargetKind::Reminders) BRINDO_TRY(task_reminder_and_due(txn, m.id));
    return {};
  });
}

Status move_to_today(const Moving& m) {
  const std::string today = local_today_text(*m.store.wall_clock);
  return in_txn(m, quoted_label("Add", m.title) + " to Today", [&](Txn& txn) -> Status {
    BRINDO_TRY(set_field(txn, EntityKind::Task, m.id, "my_day", today));
    // Only Someday is changed here; a task in the Inbox stays there, unlike in the moves that end
    // with leave_inbox.
    if (m.list.is(TaskList::Someday)) BRINDO_TRY(set_task_list(txn, m.id, TaskList::Next));
    return {};
  });
}

// Files the task into a project or an area, then settles which of the two it keeps.
Status file_task(const Moving& m, const std::string& label, bool into_project,
                 std::string_view id) {
  return in_txn(m, label, [&](Txn& txn) -> Status {
    // Read before the write below, which replaces project_id when the task goes into a project;
    // afterwards the old value could no longer be passed on.
    const auto old_project = BRINDO_TRY(read_task_project(m.store.conn, m.id));
    BRINDO_TRY(set_field(txn, EntityKind::Task, m.id, into_project ? "project_id" : "area_id",
                         std::string(id)));
    // Exactly one of the two flags is true, and it names the field just written.
    BRINDO_TRY(task_project_and_area(txn, m.id, old_project, /*area_given=*/!into_project,
                                     /*project_given=*/into_project));
    return leave_inbox(txn, m);
  });
}

Status move_to_project(const Moving& m, std::string_view project_id) {
  // The title is needed for the label alone; the id is what file_task stores.
  const auto title = BRINDO_TRY(read_text_field(m.store, EntityKind::Project, project_id, "title"));
  return file_task(m, quoted_label("Move", m.title) + " to project " + in_quotes(title), true,
                   project_id);
}

Status move_to_area(const Moving& m, std::string_view area_id) {
  const auto title = BRINDO_TRY(read_text_field(m.store, EntityKind::Area, area_id, "title"));
  return file_task(m, quoted_label("Move", m.title) + " to " + shorten_title(title), false,
                   area_id);
}

Status move_to_context(const Moving& m, std::string_view context_id) {
  const auto name = BRINDO_TRY(read_text_field(m.store, EntityKind::Context, context_id, "name"));
  // A link to a task that does not exist would hang on nothing.
  BRINDO_TRY(m.store.conn.query_value<std::int64_t>("SELECT 1 FROM tasks WHERE id = ?1", {m.id}));
  return in_txn(m, quoted_label("Tag", m.title) + " " + name, [&](Txn& txn) -> Status {
    BRINDO_TRY(tag_with_contexts(txn, m.id, {std::string(context_id)}));
    return leave_inbox(txn, m);
  });
}

Status move_to(const Moving& m, const Target& target) {
  // The default case takes the kinds that are lists and writes the kind's name into `list`. A new
  // kind that is not a list therefore needs its own case here.
  switch (target.kind) {
    case TargetKind::Today:
      return move_to_today(m);
    case TargetKind::Project:
      return move_to_project(m, target.id);
    case TargetKind::Area:
      return move_to_area(m, target.id);
    case TargetKind::Context:
      return move_to_context(m, target.id);
    default:
      return move_to_list(m, target.kind);
  }
}

}  // namespace

Status move_task(Store& store, std::string_view task_id, const Target& target) {
  // Everything the move decides on is read under the write lock.
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  Moving m{store, txn, task_id, {}, {}};
  m.title = BRINDO_TRY(read_text_field(store, EntityKind::Task, task_id, "title"));
  m.list =
      StoredList::from_name(BRINDO_TRY(read_text_field(store, EntityKind::Task, task_id, "list")));
  BRINDO_TRY(move_to(m, target));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

Result<std::optional<std::string>> read_task_project(Connection& conn, std::string_view task_id) {
  return conn.query_value<std::optional<std::string>>("SELECT project_id FROM tasks WHERE id = ?1",
                                                      {task_id});
}

}  // namespace brindo
