/*
 * Gives each list read a second route, chosen by ReadPath, so that the two can be compared. Fast
 * forwards to the program's overload without the path argument. Plain builds one SQL text from
 * shared condition fragments and runs it. Task lists go through plain_condition, plain_view and
 * run; lengths and list counts are then taken from the size of those rows, and sidebar rows from
 * one counting subquery per row. Errors leave through BRINDO_TRY at the first failing step, so a
 * partly filled result is not returned.
 */
#include "read_paths.h"

#include <string>

#include "core/model/view_sql.h"

namespace brindo {
namespace {

using Text = std::optional<std::string>;

// Binds by position: day is ?1 and *arg, when given, is ?2. A null arg means the statement has one
// parameter only, so the caller decides by the kind of view. The effective-list rewrite is applied
// to whatever SQL comes in, so callers pass their text without it.
Result<std::vector<TaskRow>> run(Store& store, const std::string& sql, std::string_view day,
                                 const std::string* arg) {
  auto stmt = BRINDO_TRY(store.conn.prepare(apply_effective_list(sql)));
  if (arg) return collect_task_rows(stmt, {day, *arg});
  return collect_task_rows(stmt, {day});
}

// Joins the parts with nothing between them, so each caller supplies the blanks around AND and OR.
// The parts are views and may point into temporaries of the calling expression; they are copied
// before it ends.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

// Each list's condition as its rule reads: the next-action rule as one subquery per task, the
// search's step and context tests as one lookup per task. The views that test neither read
// the same in the program.
std::string plain_condition(ViewKind kind, ReminderSwitches switches) {
  using namespace view_sql;
  switch (kind) {
    case ViewKind::Today: {
      // With the switch on, the test becomes the constant 1 and drops out of the AND chain. With
      // it off, a task in 'reminders' passes only if my_day equals the day. COALESCE turns the
      // NULL of an unset my_day into 0, so such a task gives (0 OR 0) and is left out.
      const std::string_view reminders =
          switches.today ? "1" : "(t.list <> 'reminders' OR COALESCE(t.my_day = ?1, 0))";
      // The last group is an OR: a task that fails kUpRule is still listed when it is planned for
      // the day or due by it. With day 2030-01-10, a due date of 2030-01-09 is enough, while a
      // NULL due date counts as 0.
      return cat({kOpenTask, " AND ", kActiveProject, " AND t.list <> 'someday' AND ", reminders,
                  " AND ", kTodayMatch, " AND (", kUpRule,
                  " OR COALESCE(t.my_day = ?1, 0) OR COALESCE(t.due <= ?1, 0))"});
    }
    case ViewKind::Next:
      // A task with a due date never appears here, and NOT kTodayMatch also removes undated tasks
      // that match today.
      return cat({kOpenTask, " AND ", kNextLists, " AND t.due IS NULL AND ", kStarted, " AND ",
                  kActiveProject, " AND ", kUpRule, " AND NOT ", kTodayMatch});
    case ViewKind::Context:
      return cat({kOpenTask, " AND t.list IN ('next','inbox') AND ", kStarted, " AND ",
                  kActiveProject, " AND ", kUpRule, " AND ", kContextLink});
    case ViewKind::Search:
      return std::string(kSearchCondition);
    default:
      return view_condition(kind, switches);
  }
}

Result<std::vector<TaskRow>> plain_view(Store& store, const View& v, std::string_view day) {
  ReminderSwitches switches;
  // Kinds that don't use the switches skip this read and pass the default-constructed value, which
  // their conditions don't look at.
  if (view_uses_reminder_switches(v.kind)) switches = BRINDO_TRY(read_reminder_switches(store));
  const std::string sql = cat(
      {task_row_select(), " WHERE ", plain_condition(v.kind, switches), " ", view_order(v.kind)});
  // A search binds the pattern made from its term, while other kinds bind their argument
  // unchanged. The string is a local because run takes a pointer to it, and run has collected its
  // rows before this function returns.
  const std::string arg = v.kind == ViewKind::Search ? search_pattern(v.arg) : v.arg;
  return run(store, sql, day, view_takes_arg(v.kind) ? &arg : nullptr);
}

Result<std::vector<TaskRow>> plain_completed(Store& store, const View& v, std::string_view day) {
  const auto condition = completed_condition(v.kind);
  // A kind without a completed condition gives an empty list, not an error, and no statement is
  // run.
  if (!condition) return std::vector<TaskRow>{};
  const std::string sql = cat({task_row_select(), " WHERE t.deleted = 0 AND t.status = 'done' AND ",
                               *condition, " ORDER BY t.completed_at DESC LIMIT 100"});
  // Only these two kinds pass their argument on. For the others it is dropped and the day is the
  // sole bound value.
  const bool takes_arg = v.kind == ViewKind::Context || v.kind == ViewKind::Area;
  return run(store, sql, day, takes_arg ? &v.arg : nullptr);
}

Result<ViewCounts> plain_view_counts(Store& store, std::string_view day) {
  ViewCounts c;
  // The overdue count has no plain form here, so it comes from count_overdue on both routes of a
  // comparison that reaches this function.
  c.overdue = BRINDO_TRY(count_overdue(store, day));
  // Each length reads the full rows of its list through plain_view and takes their number, so this
  // costs seven or more row reads, one per call below.
  auto len = [&](ViewKind kind) {
    return view_length(store, View::of(kind), day, ReadPath::Plain);
  };
  c.inbox = BRINDO_TRY(len(ViewKind::Inbox));
  c.today = BRINDO_TRY(len(ViewKind::Today));
  c.next = BRINDO_TRY(len(ViewKind::Next));
  c.waiting = BRINDO_TRY(len(ViewKind::Waiting));
  c.scheduled = BRINDO_TRY(len(ViewKind::Scheduled));
  c.someday = BRINDO_TRY(len(ViewKind::Someday));
  c.reminders = BRINDO_TRY(len(ViewKind::Reminders));
  c.starred = BRINDO_TRY(len(ViewKind::Starred));
  return c;
}

// An area or context row with its count: id, name, icon, count.
Result<ProjectRow> read_counted_row(const Statement& s) {
  ProjectRow r;
  // Columns are read by position, so the SELECT lists of the area and context statements must keep
  // this order. The icon may be NULL; a NULL in the others is not provided for by their types.
  r.id = BRINDO_TRY(s.get<std::string>(0));
  r.name = BRINDO_TRY(s.get<std::string>(1));
  r.icon = BRINDO_TRY(s.get<Text>(2));
  r.open = BRINDO_TRY(s.get<std::int64_t>(3));
  return r;
}

// The count is a scalar subquery tied to a.id, so an area without matching tasks stays in the
// result with 0. Because p.deleted = 0 stands in the ON clause, a task of a deleted project keeps
// its row, with the project columns NULL.
Result<std::vector<ProjectRow>> plain_area_rows(Store& store) {
  std::string sql =
      "SELECT a.id, a.title, a.icon,\n(SELECT count(*) FROM tasks t LEFT JOIN projects p ON "
      "p.id = t.project_id AND p.deleted = 0\nWHERE ";
  sql += view_sql::kOpenTask;
  sql += " AND ";
  sql += kTaskArea;
  sql += " = a.id)\nFROM areas a WHERE a.deleted = 0 ORDER BY a.title COLLATE NOCASE";
  return store.conn.query_rows(sql, {}, read_counted_row);
}

Result<std::vector<ProjectRow>> plain_context_rows(Store& store, std::string_view day) {
  std::string sql =
      "SELECT c.id, c.name, c.icon,\n(SELECT count(*) FROM task_contexts tc JOIN tasks t ON "
      "t.id = tc.task_id\nLEFT JOIN projects p ON p.id = t.project_id\nWHERE tc.context_id = "
      "c.id AND tc.deleted = 0 AND ";
  sql += view_sql::kOpenTask;
  sql += " AND t.list IN ('next','inbox') AND ";
  sql += view_sql::kStarted;
  sql += " AND ";
  sql += view_sql::kActiveProject;
  sql += " AND ";
  sql += kUpRule;
  sql += ")\nFROM contexts c WHERE c.deleted = 0 ORDER BY c.sort, c.name";
  // The subquery tests t.list, so this text needs the same rewrite as the task lists. The day is
  // its only bound value.
  return store.conn.query_rows(apply_effective_list(sql), {day}, read_counted_row);
}

Result<std::vector<ProjectRow>> plain_project_rows(Store& store, bool include_done) {
  std::string sql =
      "SELECT p.id, p.title, p.area_id, p.status,\n"
      "(SELECT count(*) FROM tasks t WHERE t.project_id = p.id AND t.deleted = 0 AND "
      "t.status = 'open'),\n(SELECT count(*) FROM tasks t WHERE t.project_id = p.id AND "
      "t.deleted = 0 AND t.status = 'open' AND t.list = 'next'),\n"
      "p.created_at, p.completed_at, p.icon\nFROM projects p WHERE p.deleted = 0 ";
  // Without finished projects, only these two states remain. The line ends in a newline to keep it
  // apart from the ORDER BY added next.
  if (!include_done) sql += "AND p.status IN ('active','someday')\n";
  sql +=
      "ORDER BY CASE p.status WHEN 'active' THEN 0 WHEN 'someday' THEN 1 ELSE 2 END, p.sort, "
      "p.title";
  return store.conn.query_rows(sql, {}, [](const Statement& s) -> Result<ProjectRow> {
    ProjectRow r;
    r.id = BRINDO_TRY(s.get<std::string>(0));
    r.name = BRINDO_TRY(s.get<std::string>(1));
    r.area_id = BRINDO_TRY(s.get<Text>(2));
    r.status = BRINDO_TRY(s.get<std::string>(3));
    r.open = BRINDO_TRY(s.get<std::int64_t>(4));
    const auto next = BRINDO_TRY(s.get<std::int64_t>(5));
    // A project is stalled when it is active and has no open task in 'next'. One with three open
    // tasks, all in 'waiting', gives open = 3, next = 0 and stalled = true; a 'someday' project is
    // never stalled.
    r.stalled = r.status == "active" && next == 0;
    r.created_at = BRINDO_TRY(s.get<std::string>(6));
    r.completed_at = BRINDO_TRY(s.get<Text>(7));
    r.icon = BRINDO_TRY(s.get<Text>(8));
    return r;
  });
}

}  // namespace

// The parameter is called v, not view as in the header, so that the call in the body still names
// the function. The number of arguments then selects the program's overload.
Result<std::vector<TaskRow>> view(Store& store, const View& v, std::string_view day,
                                  ReadPath path) {
  return path == ReadPath::Fast ? view(store, v, day) : plain_view(store, v, day);
}

Result<std::vector<TaskRow>> completed(Store& store, const View& v, std::string_view day,
                                       ReadPath path) {
  return path == ReadPath::Fast ? completed(store, v, day) : plain_completed(store, v, day);
}

Result<std::int64_t> view_length(Store& store, const View& v, std::string_view day, ReadPath path) {
  if (path == ReadPath::Fast) return view_length(store, v, day);
  // The length is the number of rows read, so a limit in the view's statement also caps it.
  return static_cast<std::int64_t>(BRINDO_TRY(plain_view(store, v, day)).size());
}

Result<ViewCounts> view_counts(Store& store, std::string_view day, ReadPath path) {
  return path == ReadPath::Fast ? view_counts(store, day) : plain_view_counts(store, day);
}

Result<std::vector<ProjectRow>> area_rows(Store& store, ReadPath path) {
  return path == ReadPath::Fast ? area_rows(store) : plain_area_rows(store);
}

Result<std::vector<ProjectRow>> context_rows(Store& store, std::string_view day, ReadPath path) {
  return path == ReadPath::Fast ? context_rows(store, day) : plain_context_rows(store, day);
}

Result<std::vector<ProjectRow>> project_rows(Store& store, bool include_done, ReadPath path) {
  return path == ReadPath::Fast ? project_rows(store, include_done)
                                : plain_project_rows(store, include_done);
}

Result<SidebarRows> read_sidebar(Store& store, std::string_view day, ReadPath path) {
  if (path == ReadPath::Fast) return read_sidebar(store, day);
  // The plain sidebar is four separate reads, without a transaction opened here. Finished projects
  // are left out.
  SidebarRows out;
  out.counts = BRINDO_TRY(plain_view_counts(store, day));
  out.contexts = BRINDO_TRY(plain_context_rows(store, day));
  out.areas = BRINDO_TRY(plain_area_rows(store));
  out.projects = BRINDO_TRY(plain_project_rows(store, /*include_done=*/false));
  return out;
}

}  // namespace brindo
