/*
 * Reads single stored fields of a task and settles those that depend on one another: the reminder
 * on the due day, the area against the project, and which task of a project is its next action.
 * Each rule reads the task's row back instead of taking the new values, so the edit has to be
 * written first. The rules write through set_field and pass the first error up. None of them
 * commits; that stays with the caller who owns the transaction.
 */
#include "core/model/task_rules.h"

#include "core/base/text.h"
#include "core/model/capture.h"
#include "core/model/task_row.h"

namespace brindo {

namespace {

using OptionalText = std::optional<std::string>;

Result<OptionalText> read_optional_text(Connection& conn, std::string_view sql,
                                        std::string_view task_id) {
  return conn.query_value<OptionalText>(sql, {task_id});
}

// Absent text counts as blank. Text that is not valid UTF-8 is sanitized before trimming, for this
// test only; the stored value stays as it is.
bool blank(const OptionalText& text) {
  if (!text) return true;
  if (!is_valid_utf8(*text)) return trim_white_space(sanitize_utf8(*text)).empty();
  return trim_white_space(*text).empty();
}

}  // namespace

Result<OptionalText> read_task_recurrence(Connection& conn, std::string_view task_id) {
  return read_optional_text(conn, "SELECT recurrence FROM tasks WHERE id = ?1", task_id);
}

Result<OptionalText> read_task_due(Connection& conn, std::string_view task_id) {
  return read_optional_text(conn, "SELECT due FROM tasks WHERE id = ?1", task_id);
}

Result<TaskListAndProject> read_task_list_and_project(Connection& conn, std::string_view task_id) {
  // Gives the list as stored, not the effective one: a task on next that is given to another
  // member still reads as next here.
  return conn.query_row("SELECT list, project_id FROM tasks WHERE id = ?1", {task_id},
                        [](const Statement& s) -> Result<TaskListAndProject> {
                          return TaskListAndProject{
                              StoredList::from_name(BRINDO_TRY(s.get<std::string>(0))),
                              BRINDO_TRY(s.get<OptionalText>(1))};
                        });
}

Status set_task_list(Txn& txn, std::string_view task_id, TaskList list) {
  return set_field(txn, EntityKind::Task, task_id, "list", std::string(task_list_name(list)));
}

Status task_reminder_and_due(Txn& txn, std::string_view task_id) {
  Store& store = txn.store();
  const auto [reminder, due] = BRINDO_TRY(store.conn.query_row(
      "SELECT reminder_at, due FROM tasks WHERE id = ?1", {task_id},
      [](const Statement& s) -> Result<std::pair<OptionalText, OptionalText>> {
        return std::pair(BRINDO_TRY(s.get<OptionalText>(0)), BRINDO_TRY(s.get<OptionalText>(1)));
      }));
  if (!blank(reminder)) return {};
  // A task without a due day passes none on and still gets a reminder.
  const std::string fallback = default_reminder_at(
      *store.wall_clock, due ? std::optional<std::string_view>(*due) : std::nullopt);
  return set_field(txn, EntityKind::Task, task_id, "reminder_at", fallback);
}

Status task_project_and_area(Txn& txn, std::string_view task_id,
                             const std::optional<std::string>& old_project_id, bool area_given,
                             bool project_given) {
  Connection& conn = txn.store().conn;
  const auto [project, area] = BRINDO_TRY(conn.query_row(
      "SELECT project_id, area_id FROM tasks WHERE id = ?1", {task_id},
      [](const Statement& s) -> Result<std::pair<OptionalText, OptionalText>> {
        return std::pair(BRINDO_TRY(s.get<OptionalText>(0)), BRINDO_TRY(s.get<OptionalText>(1)));
      }));
  // When both fields were given and a project is stored, the project wins and the area is cleared.
  if (project) {
    if (project_given) {
      if (area) return set_field(txn, EntityKind::Task, task_id, "area_id", nullptr);
    } else if (area_given) {
      return set_field(txn, EntityKind::Task, task_id, "project_id", nullptr);
    }
    return {};
  }
  // No project is stored from here on. An area given in the same edit stands, and a task that had
  // no project before has no area to inherit.
  if (area_given || !project_given || !old_project_id) return {};
  const OptionalText old_area = BRINDO_TRY(conn.query_value<OptionalText>(
      "SELECT area_id FROM projects WHERE id = ?1", {*old_project_id}));
  if (!old_area) return {};
  return set_field(txn, EntityKind::Task, task_id, "area_id", *old_area);
}

Status bring_up_next_action(Txn& txn, std::string_view task_id) {
  Connection& conn = txn.store().conn;
  // The rule text names the task t, so the statement must use that alias. With later still 0 the
  // rule is true at once, hence later = 1 has to be stored before this runs.
  const std::string up_sql = "SELECT " + std::string(kUpRule) + " FROM tasks t WHERE t.id = ?1";
  const bool shown = BRINDO_TRY(conn.query_value<bool>(up_sql, {task_id}));
  if (!shown) return {};
  // The first sort key is 1 for tasks after this one and 0 for the others, so DESC puts the
  // following ones first and sort then picks the nearest. From sort 2 with candidates at 1, 3 and
  // 5 it takes 3; with only 1 left it wraps to 1.
  const auto candidate = BRINDO_TRY(conn.query_optional_value<std::string>(
      "SELECT o.id FROM tasks o JOIN tasks t ON t.id = ?1\n"
      "WHERE o.project_id = t.project_id AND o.id <> t.id AND o.deleted = 0 AND o.status = "
      "'open'\n"
      "AND (o.list = 'next' OR o.list = 'inbox') AND o.due IS NULL\n"
      "AND (o.defer_until IS NULL OR o.defer_until <= date('now', 'localtime'))\n"
      "ORDER BY o.sort > t.sort OR (o.sort = t.sort AND o.created_at > t.created_at) DESC, "
      "o.sort, o.created_at LIMIT 1",
      {task_id}));
  if (!candidate) return {};
  return set_field(txn, EntityKind::Task, *candidate, "later", 0);
}

}  // namespace brindo
