/*
 * Builds the sidebar's rows by reading names and counts apart and matching them by id in memory,
 * so that an item without open work still gets its row. area_rows, context_rows and project_rows
 * each run a counting statement of their own; read_sidebar instead takes its counts from a single
 * count_open_work call and shares the same list readers and fill functions. For projects the
 * counts must be filled in before finish_project_rows derives `stalled`.
 */
#include "core/model/sidebar.h"

#include "core/model/open_work.h"
#include "core/model/task_row.h"
#include "core/model/view_sql.h"

namespace brindo {

using namespace view_sql;

Json to_json(const ProjectRow& r) {
  Json j = Json::object();
  j["id"] = r.id;
  j["name"] = r.name;
  j["open"] = r.open;
  j["area_id"] = optional_json(r.area_id);
  j["status"] = optional_json(r.status);
  j["stalled"] = r.stalled;
  j["created_at"] = r.created_at;
  j["completed_at"] = optional_json(r.completed_at);
  j["icon"] = optional_json(r.icon);
  return j;
}

namespace {

using Text = std::optional<std::string>;
using CountMap = TextMap<std::int64_t>;

// An area or context row: id, name, icon.
Result<ProjectRow> read_named_row(const Statement& s) {
  ProjectRow r;
  r.id = BRINDO_TRY(s.get<std::string>(0));
  r.name = BRINDO_TRY(s.get<std::string>(1));
  r.icon = BRINDO_TRY(s.get<Text>(2));
  return r;
}

// Rows of (key, count); keys that are NULL are left out.
Result<CountMap> read_counts(Store& store, const std::string& sql, SqlArgs args) {
  // The statement must give the key as text in column 0 and the number in column 1. A NULL key
  // matches no row's id, so its count has nowhere to go.
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(sql));
  CountMap out;
  auto rows = BRINDO_TRY(
      query_rows(*stmt, args, [](const Statement& s) -> Result<std::pair<Text, std::int64_t>> {
        return std::pair(BRINDO_TRY(s.get<Text>(0)), BRINDO_TRY(s.get<std::int64_t>(1)));
      }));
  for (auto& [key, n] : rows)
    if (key) text_slot(out, *key) += n;
  return out;
}

void fill_counts(std::vector<ProjectRow>& rows, const CountMap& counts) {
  for (auto& r : rows) {
    // Groups exist only where something was counted, so an absent id means 0.
    auto it = counts.find(r.id);
    r.open = it == counts.end() ? 0 : it->second;
  }
}

// The live areas and contexts in sidebar order, without counts.
Result<std::vector<ProjectRow>> live_areas(Store& store) {
  return store.conn.query_rows(
      "SELECT a.id, a.title, a.icon FROM areas a WHERE a.deleted = 0 ORDER BY a.title COLLATE "
      "NOCASE",
      {}, read_named_row);
}

Result<std::vector<ProjectRow>> live_contexts(Store& store) {
  return store.conn.query_rows(
      "SELECT c.id, c.name, c.icon FROM contexts c WHERE c.deleted = 0 ORDER BY c.sort, c.name", {},
      read_named_row);
}

}  // namespace

Result<std::vector<ProjectRow>> area_rows(Store& store) {
  auto rows = BRINDO_TRY(live_areas(store));
  // The open tasks are first counted by (project, own area), in the order of tasks_open_home,
  // which holds every column read (the table is not visited); the project is then looked up
  // once per group rather than once per task.
  std::string sql = "SELECT CAST(";
  // Three tasks in a project of area A and two filed directly under A form groups of 3 and 2,
  // which the outer sum joins to 5.
  sql += kTaskArea;
  // SQLite refuses to prepare a statement whose INDEXED BY index is missing or unusable, so the
  // index and these conditions have to change together.
  sql +=
      " AS TEXT), sum(t.n) FROM (SELECT t.project_id, t.area_id, count(*) AS n FROM tasks t "
      "INDEXED BY tasks_open_home WHERE ";
  sql += kOpenTask;
  // The deleted test belongs to the join, not to a WHERE: tasks without a project or with a
  // deleted one keep their group, with the project's columns NULL.
  sql +=
      " GROUP BY t.project_id, t.area_id) t\nLEFT JOIN projects p ON p.id = t.project_id AND "
      "p.deleted = 0 GROUP BY 1";
  fill_counts(rows, BRINDO_TRY(read_counts(store, sql, {})));
  return rows;
}

Result<std::vector<ProjectRow>> context_rows(Store& store, std::string_view day) {
  auto rows = BRINDO_TRY(live_contexts(store));
  // tasks_open_rows holds every task column the condition reads: the table is not visited.
  std::string sql = next_first_with();
  // This joins one row per link, so a task with two contexts counts once in each. The left join
  // keeps tasks that have no project.
  sql +=
      "SELECT CAST(tc.context_id AS TEXT), count(*) FROM task_contexts tc JOIN tasks t INDEXED BY "
      "tasks_open_rows ON t.id = tc.task_id\nLEFT JOIN projects p ON p.id = t.project_id\n";
  sql += kNextFirstJoin;
  sql += "\nWHERE tc.deleted = 0 AND ";
  sql += kOpenTask;
  sql += " AND t.list IN ('next','inbox') AND ";
  sql += kStarted;
  sql += " AND ";
  sql += kActiveProject;
  sql += " AND ";
  sql += kUpByFirst;
  sql += "\nGROUP BY tc.context_id";
  // The rewrite takes the whole text, so it comes after the last fragment is appended and before
  // the statement is prepared.
  if (BRINDO_TRY(any_live_assignee(store))) sql = apply_effective_list(sql);
  fill_counts(rows, BRINDO_TRY(read_counts(store, sql, {day})));
  return rows;
}

namespace {

// A project row with its count of open tasks filed in Next Actions, which decides "stalled".
struct ProjectListRow {
  ProjectRow row;
  std::int64_t next = 0;
};

// The live projects in sidebar order (see project_rows), their counts left at 0 for the caller
// to fill.
Result<std::vector<ProjectListRow>> read_project_list(Store& store, bool include_done) {
  auto read = [](const Statement& s) -> Result<ProjectListRow> {
    ProjectListRow raw;
    auto& r = raw.row;
    r.id = BRINDO_TRY(s.get<std::string>(0));
    r.name = BRINDO_TRY(s.get<std::string>(1));
    r.area_id = BRINDO_TRY(s.get<Text>(2));
    r.status = BRINDO_TRY(s.get<std::string>(3));
    r.created_at = BRINDO_TRY(s.get<std::string>(4));
    r.completed_at = BRINDO_TRY(s.get<Text>(5));
    r.icon = BRINDO_TRY(s.get<Text>(6));
    return raw;
  };
  const std::string_view filter = include_done ? "" : "AND p.status IN ('active','someday')\n";
  std::string sql = "SELECT p.id, p.title, p.area_id, p.status,\n";
  sql += "p.created_at, p.completed_at, p.icon";
  sql += "\nFROM projects p WHERE p.deleted = 0 ";
  sql += filter;
  sql +=
      "ORDER BY CASE p.status WHEN 'active' THEN 0 WHEN 'someday' THEN 1 ELSE 2 END, p.sort, "
      "p.title";
  return store.conn.query_rows(sql, {}, read);
}

void fill_project_counts(std::vector<ProjectListRow>& raws,
                         const TextMap<ProjectOpenCounts>& counts) {
  for (auto& raw : raws) {
    auto it = counts.find(raw.row.id);
    // No open tasks were counted, so `open` and `next` keep their initial 0.
    if (it == counts.end()) continue;
    raw.row.open = it->second.open;
    raw.next = it->second.next;
  }
}

std::vector<ProjectRow> finish_project_rows(std::vector<ProjectListRow> raws) {
  std::vector<ProjectRow> out;
  out.reserve(raws.size());
  for (auto& raw : raws) {
    // Relies on filled counts: with `next` still 0 every active project would look stalled. An
    // active project with four open tasks, none of them in Next Actions, is stalled; a someday one
    // is not.
    raw.row.stalled = raw.row.status == "active" && raw.next == 0;
    out.push_back(std::move(raw.row));
  }
  return out;
}

}  // namespace

Result<std::vector<ProjectRow>> project_rows(Store& store, bool include_done) {
  auto raws = BRINDO_TRY(read_project_list(store, include_done));
  TextMap<ProjectOpenCounts> counts;
  // count skips NULL, and the CASE gives NULL for other lists: five open tasks with two in 'next'
  // yield open 5 and next 2. Groups of projects that `raws` leaves out are simply not looked up.
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT CAST(project_id AS TEXT), count(*), count(CASE WHEN list = 'next' THEN 1 END) "
      "FROM tasks INDEXED BY tasks_open_home WHERE deleted = 0 AND status = 'open' AND "
      "project_id IS NOT NULL GROUP BY project_id"));
  BRINDO_TRY(query_each(*stmt, {}, [&](const Statement& s) -> Status {
    if (auto key = BRINDO_TRY(s.get<Text>(0))) {
      auto& c = text_slot(counts, *key);
      c.open += BRINDO_TRY(s.get<std::int64_t>(1));
      c.next += BRINDO_TRY(s.get<std::int64_t>(2));
    }
    return {};
  }));
  fill_project_counts(raws, counts);
  return finish_project_rows(std::move(raws));
}

Result<SidebarRows> read_sidebar(Store& store, std::string_view day) {
  SidebarRows out;
  // Only the counting is shared; the names still come from one statement each for contexts, areas
  // and projects.
  const OpenWork work = BRINDO_TRY(count_open_work(store, day));
  out.counts = work.lists;
  out.contexts = BRINDO_TRY(live_contexts(store));
  fill_counts(out.contexts, work.contexts);
  out.areas = BRINDO_TRY(live_areas(store));
  fill_counts(out.areas, work.areas);
  auto raws = BRINDO_TRY(read_project_list(store, /*include_done=*/false));
  fill_project_counts(raws, work.projects);
  out.projects = finish_project_rows(std::move(raws));
  return out;
}

}  // namespace brindo
