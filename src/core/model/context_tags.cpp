/*
 * Puts a context on a task or takes it off. set_context opens one transaction, reads both names
 * for the undo label, then runs tag or untag and commits. Both address the link row by the id that
 * task_context_id builds, so repeated calls reach the same row.
 */
#include "core/model/context_tags.h"

#include "core/model/task_rules.h"
#include "core/model/undo_label.h"
#include "core/store/txn.h"

namespace brindo {
namespace {

Status tag(Txn& txn, std::string_view link_id, std::string_view task_id,
           std::string_view context_id) {
  BRINDO_TRY(insert_row_with_id(
      txn, EntityKind::TaskContext, link_id,
      {{"task_id", std::string(task_id)}, {"context_id", std::string(context_id)}}));
  const auto list = BRINDO_TRY(
      txn.store().conn.query_value<std::string>("SELECT list FROM tasks WHERE id = ?1", {task_id}));
  // Only the Inbox is left this way; a task on the Someday list stays there.
  if (parse_task_list(list) == TaskList::Inbox)
    BRINDO_TRY(set_task_list(txn, task_id, TaskList::Next));
  return {};
}

Status untag(Txn& txn, std::string_view link_id) {
  // Looked up first so that a link never made is passed over instead of being handed to set_field.
  const auto found = BRINDO_TRY(txn.store().conn.query_optional_value<std::int64_t>(
      "SELECT 1 FROM task_contexts WHERE id = ?1", {link_id}));
  if (found) BRINDO_TRY(set_field(txn, EntityKind::TaskContext, link_id, "deleted", 1));
  return {};
}

}  // namespace

std::string task_context_id(std::string_view task_id, std::string_view context_id) {
  std::string id(task_id);
  id += ':';
  id += context_id;
  return id;
}

Status set_context(Store& store, std::string_view task_id, std::string_view context_id, bool on) {
  // The label starts empty because the names it needs are read inside the transaction; relabel
  // sets it below.
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  const std::string name =
      BRINDO_TRY(read_text_field(store, EntityKind::Context, context_id, "name"));
  const std::string title = BRINDO_TRY(read_text_field(store, EntityKind::Task, task_id, "title"));
  const std::string link_id = task_context_id(task_id, context_id);
  const std::string label = quoted_label(on ? "Tag" : "Untag", title) + " " + name;

  txn.relabel(label);
  BRINDO_TRY(on ? tag(txn, link_id, task_id, context_id) : untag(txn, link_id));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

}  // namespace brindo
