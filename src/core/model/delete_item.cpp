/*
 * Marks an item deleted through set_field, together with the rows that hang on it, in one
 * transaction. Both entry points begin with an empty label, read the item's name, and relabel
 * before the first write. Dependent rows are written first and the item's own flag last; a failing
 * step returns before commit_txn is reached.
 */
#include "core/model/delete_item.h"

#include <string>
#include <vector>

#include "core/model/undo_label.h"
#include "core/store/txn.h"

namespace brindo {
namespace {

// Ids of the live rows of `table` whose `column` names `id`. `table` and `column` are
// constants of this file.
Result<std::vector<std::string>> live_rows_pointing_at(Store& store, std::string_view table,
                                                       std::string_view column,
                                                       std::string_view id) {
  // Table and column names cannot be bound as SQL parameters, so they are joined into the text;
  // the id is bound as ?1.
  const std::string sql = "SELECT id FROM " + std::string(table) + " WHERE " + std::string(column) +
                          " = ?1 AND deleted = 0";
  return store.conn.query_column<std::string>(sql, {id});
}

// Stops at the first failure, with earlier ids already set in the open transaction, so callers
// must return the error without committing.
Status set_each(Txn& txn, EntityKind kind, const std::vector<std::string>& ids,
                std::string_view field, const Json& value) {
  for (const auto& id : ids) BRINDO_TRY(set_field(txn, kind, id, field, value));
  return {};
}

}  // namespace

Status delete_task(Store& store, std::string_view task_id) {
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  const std::string title = BRINDO_TRY(read_text_field(store, EntityKind::Task, task_id, "title"));
  txn.relabel(quoted_label("Delete", title));
  BRINDO_TRY(set_field(txn, EntityKind::Task, task_id, "deleted", 1));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

Status delete_item(Store& store, EntityKind kind, std::string_view id) {
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  const std::string title = BRINDO_TRY(read_item_name(store, kind, id));

  // Stays empty for other kinds, so the label then gets no ending and the task deletion below does
  // nothing.
  std::vector<std::string> open_tasks;
  if (kind == EntityKind::Project) {
    open_tasks = BRINDO_TRY(store.conn.query_column<std::string>(
        "SELECT id FROM tasks WHERE project_id = ?1 AND deleted = 0 AND status = 'open'", {id}));
  }
  std::string label = quoted_label("Delete", title);
  if (open_tasks.size() == 1) {
    label += " and its task";
  } else if (open_tasks.size() > 1) {
    label += " and its " + std::to_string(open_tasks.size()) + " tasks";
  }

  txn.relabel(label);
  BRINDO_TRY(set_each(txn, EntityKind::Task, open_tasks, "deleted", 1));
  if (kind == EntityKind::Area) {
    const auto tasks = BRINDO_TRY(live_rows_pointing_at(store, "tasks", "area_id", id));
    const auto projects = BRINDO_TRY(live_rows_pointing_at(store, "projects", "area_id", id));
    BRINDO_TRY(set_each(txn, EntityKind::Task, tasks, "area_id", nullptr));
    BRINDO_TRY(set_each(txn, EntityKind::Project, projects, "area_id", nullptr));
  } else if (kind == EntityKind::Context) {
    // These are ids of the link rows, not of tasks; the tagged tasks themselves are not written.
    const auto links = BRINDO_TRY(live_rows_pointing_at(store, "task_contexts", "context_id", id));
    BRINDO_TRY(set_each(txn, EntityKind::TaskContext, links, "deleted", 1));
  }
  BRINDO_TRY(set_field(txn, kind, id, "deleted", 1));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

}  // namespace brindo
