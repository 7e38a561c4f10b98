/*
 * Works out which rows belong to a shared project and keeps the record of rows per space in
 * space_rows. Membership is answered two ways: shared_project_rows lists the live rows of a
 * project, while project_of_row places one given row, following a step, completion or attachment
 * through its task. rows_gone_from_project compares the live set with the change log to find what
 * has left, and start_space_again fills space_rows from that list after clearing it.
 */
#include "sync/shared_rows.h"

#include <array>
#include <optional>
#include <utility>

namespace brindo {

Status record_space_row(Store& store, std::string_view space, const RowKey& row) {
  // OR IGNORE lets a caller record the same row again without an error.
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "INSERT OR IGNORE INTO space_rows (space, entity, entity_id) VALUES (?1, ?2, ?3)"));
  BRINDO_TRY(stmt->execute({space, row.entity, row.entity_id}));
  return {};
}

Status forget_space_row(Store& store, std::string_view space, const RowKey& row) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "DELETE FROM space_rows WHERE space = ?1 AND entity = ?2 AND entity_id = ?3"));
  BRINDO_TRY(stmt->execute({space, row.entity, row.entity_id}));
  return {};
}

Result<RowSet> shared_project_rows(Store& store, std::string_view project_id) {
  RowSet rows;
  {
    auto count = BRINDO_TRY(
        store.conn.prepare_cached("SELECT COUNT(*) FROM projects WHERE id = ?1 AND deleted = 0"));
    const auto n = BRINDO_TRY(
        query_row(*count, {project_id}, [](const Statement& s) { return s.get<std::int64_t>(0); }));
    // With the project missing or deleted the set is empty, even if its tasks are still live.
    // rows_gone_from_project then reports every task and member the log shows moving in.
    if (n == 0) return rows;
  }
  rows.insert(RowKey{"project", std::string(project_id)});
  // Each query binds the project id as ?1. A step, attachment or completion counts only while both
  // it and its task are live, so deleting a task takes its children out of the set whatever their
  // own flags say.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kMembers = {{
      {"task", "SELECT id FROM tasks WHERE project_id = ?1 AND deleted = 0"},
      {"step",
       "SELECT x.id FROM steps x JOIN tasks t ON t.id = x.task_id WHERE t.project_id = ?1 AND "
       "t.deleted = 0 AND x.deleted = 0"},
      {"attachment",
       "SELECT x.id FROM attachments x JOIN tasks t ON t.id = x.task_id WHERE t.project_id = ?1 "
       "AND t.deleted = 0 AND x.deleted = 0"},
      {"completion",
       "SELECT x.id FROM completions x JOIN tasks t ON t.id = x.task_id WHERE t.project_id = ?1 "
       "AND t.deleted = 0 AND x.deleted = 0"},
      {"member", "SELECT id FROM members WHERE project_id = ?1 AND deleted = 0"},
  }};
  for (const auto& [kind, sql] : kMembers) {
    auto stmt = BRINDO_TRY(store.conn.prepare_cached(sql));
    const auto ids = BRINDO_TRY(
        query_rows(*stmt, {project_id}, [](const Statement& s) { return s.get<std::string>(0); }));
    for (const std::string& id : ids) rows.insert(RowKey{std::string(kind), id});
  }
  return rows;
}

Result<std::vector<RowKey>> rows_gone_from_project(Store& store, std::string_view project_id) {
  const RowSet rows = BRINDO_TRY(shared_project_rows(store, project_id));
  auto ever = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT DISTINCT entity, entity_id FROM changes WHERE field = 'project_id' AND "
      "entity IN ('task', 'member') AND new = ?1"));
  // Values in the change log are JSON text, so the id is compared with its quotes: p1 is looked up
  // as "p1".
  const auto moved_in = BRINDO_TRY(query_rows(
      *ever, {json_compact(Json(std::string(project_id)))},
      [](const Statement& s) -> Result<RowKey> {
        return RowKey{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1))};
      }));
  std::vector<RowKey> gone;
  for (const RowKey& row : moved_in) {
    // Example: the log shows tasks a and b put into p1; a is live there with a deleted step s, and
    // b has moved out. The result holds s and b. A task that left is listed without its children.
    if (!rows.contains(row)) {
      gone.push_back(row);
    } else if (row.entity == "task") {
      for (RowKey& child : BRINDO_TRY(task_children(store, row.entity_id, true)))
        gone.push_back(std::move(child));
    }
  }
  return gone;
}

namespace {

// Both columns may be NULL; place_by_project treats a NULL project like an empty one.
struct Parent {
  std::optional<std::string> project_id;
  std::optional<std::int64_t> deleted;
};

// Rule for rows that name their project directly (tasks, members).
Result<RowPlace> place_by_project(Store& store, const ActiveShare& share, std::string_view sql,
                                  std::string_view id) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(sql));
  const auto row = BRINDO_TRY(query_optional(*stmt, {id}, [](const Statement& s) -> Result<Parent> {
    return Parent{BRINDO_TRY(s.get<std::optional<std::string>>(0)),
                  BRINDO_TRY(s.get<std::optional<std::int64_t>>(1))};
  }));
  if (!row) return RowPlace::Unplaced;
  // Deletion is not looked at here: a deleted row that still names the project is InProject.
  if (row->project_id && *row->project_id == share.project_id) return RowPlace::InProject;
  if (row->project_id && !row->project_id->empty()) return RowPlace::Elsewhere;
  // Only rows without a project get this far. A deleted one is Unplaced, since it no longer says
  // where it stood; a live one stands outside the project.
  return row->deleted == std::optional<std::int64_t>(1) ? RowPlace::Unplaced : RowPlace::Elsewhere;
}

}  // namespace

Result<RowPlace> project_of_row(Store& store, const ActiveShare& share, EntityKind kind,
                                std::string_view entity_id) {
  switch (kind) {
    case EntityKind::Project:
      return entity_id == share.project_id ? RowPlace::InProject : RowPlace::Elsewhere;
    case EntityKind::Task:
      return place_by_project(store, share, "SELECT project_id, deleted FROM tasks WHERE id = ?1",
                              entity_id);
    case EntityKind::Member:
      return place_by_project(store, share, "SELECT project_id, deleted FROM members WHERE id = ?1",
                              entity_id);
    case EntityKind::Step:
    case EntityKind::Completion:
    case EntityKind::Attachment: {
      // A table name cannot be bound as a parameter, so it is built into the text from the kind,
      // while the id is bound.
      const std::string sql =
          "SELECT task_id FROM " + std::string(entity_table(kind)) + " WHERE id = ?1";
      auto stmt = BRINDO_TRY(store.conn.prepare_cached(sql));
      const auto task = BRINDO_TRY(query_optional(*stmt, {entity_id}, [](const Statement& s) {
        return s.get<std::optional<std::string>>(0);
      }));
      // With no task to follow the row is Unplaced. Otherwise it takes its task's place, so a step
      // whose task row is missing comes out Unplaced too.
      if (!task || !*task || (*task)->empty()) return RowPlace::Unplaced;
      return project_of_row(store, share, EntityKind::Task, **task);
    }
    // Other kinds, such as Share, have no place in a project.
    default:
      return RowPlace::Elsewhere;
  }
}

Result<std::vector<RowKey>> task_children(Store& store, std::string_view task_id, bool deleted) {
  std::vector<RowKey> out;
  for (const EntityKind kind : kTaskChildKinds) {
    // `deleted` picks one side, the deleted children or the live ones, never both. The task's own
    // state is not checked.
    auto stmt =
        BRINDO_TRY(store.conn.prepare_cached("SELECT id FROM " + std::string(entity_table(kind)) +
                                             " WHERE task_id = ?1 AND deleted = ?2 ORDER BY id"));
    const auto ids =
        BRINDO_TRY(query_rows(*stmt, {task_id, deleted ? 1 : 0},
                              [](const Statement& s) { return s.get<std::string>(0); }));
    for (const std::string& id : ids) out.push_back(RowKey{std::string(entity_name(kind)), id});
  }
  return out;
}

Result<std::vector<ActiveShare>> active_shares(Store& store) {
  // Ordering by id gives callers a stable sequence of shares from one call to the next.
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT id, project_id FROM shares WHERE deleted = 0 AND state = 'on' ORDER BY id"));
  return query_rows(*stmt, {}, [](const Statement& s) -> Result<ActiveShare> {
    return ActiveShare{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<std::string>(1))};
  });
}

}  // namespace brindo
