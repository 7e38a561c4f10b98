#include "core/model/counts.h"

#include <string>

#include "core/model/task_row.h"
#include "core/model/view_sql.h"

namespace brindo {

Json to_json(const ViewCounts& c) {
  Json j = Json::object();
  j["inbox"] = c.inbox;
  j["today"] = c.today;
  j["next"] = c.next;
  j["waiting"] = c.waiting;
  j["scheduled"] = c.scheduled;
  j["someday"] = c.someday;
  j["reminders"] = c.reminders;
  j["starred"] = c.starred;
  j["overdue"] = c.overdue;
  return j;
}

namespace {

// The LIMIT of a view's order, or 0 for none.
std::int64_t view_limit(ViewKind kind) {
  if (kind == ViewKind::Logbook) return 300;
  if (kind == ViewKind::Search) return 2000;
  return 0;
}

// count(*) over the rows the view's statement selects; the order does not change the count
// and the LIMIT is applied to the result.
Result<std::int64_t> count_rows(Store& store, const View& v, std::string_view day) {
  ReminderSwitches switches;
  if (view_uses_reminder_switches(v.kind)) switches = BRINDO_TRY(read_reminder_switches(store));
  std::string sql = view_uses_up_rule(v.kind) ? std::string(kNextFirstWith) : std::string();
  sql += "SELECT count(*) ";
  sql += kTaskRowFrom;
  if (view_uses_up_rule(v.kind)) sql += "\n" + std::string(kNextFirstJoin);
  sql += " WHERE ";
  sql += view_condition(v.kind, switches, SqlForm::Fast);
  if (BRINDO_TRY(any_live_assignee(store))) sql = apply_effective_list(sql);
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(sql));
  const std::string arg = v.kind == ViewKind::Search ? search_pattern(v.arg) : v.arg;
  auto read = [](const Statement& s) { return s.get<std::int64_t>(0); };
  const auto n = view_takes_arg(v.kind) ? BRINDO_TRY(query_row(*stmt, {day, arg}, read))
                                        : BRINDO_TRY(query_row(*stmt, {day}, read));
  const auto limit = view_limit(v.kind);
  return limit > 0 && n > limit ? limit : n;
}

}  // namespace

Result<std::int64_t> view_length(Store& store, const View& v, std::string_view day,
                                 ReadPath path) {
  if (path == ReadPath::Fast) return count_rows(store, v, day);
  auto rows = BRINDO_TRY(view(store, v, day, path));
  return static_cast<std::int64_t>(rows.size());
}

Result<std::int64_t> count_overdue(Store& store, std::string_view day) {
  std::string sql = "SELECT count(*) FROM tasks t LEFT JOIN projects p ON p.id = t.project_id WHERE ";
  sql += view_sql::kOpenTask;
  sql += " AND ";
  sql += view_sql::kActiveProject;
  sql += " AND t.list NOT IN ('someday', 'reminders') AND t.due < ?1";
  return store.conn.query_value<std::int64_t>(sql, {day});
}

namespace {

// The eight list lengths in one pass over the live open tasks: every counted view's condition
// begins with the open-task test, so counting, among those tasks, the rows that meet each
// condition gives each view's length.
Result<ViewCounts> count_lists_in_one_pass(Store& store, std::string_view day) {
  const ViewKind kinds[] = {ViewKind::Inbox,     ViewKind::Today,   ViewKind::Next,
                            ViewKind::Waiting,   ViewKind::Scheduled, ViewKind::Someday,
                            ViewKind::Reminders, ViewKind::Starred};
  const auto switches = BRINDO_TRY(read_reminder_switches(store));
  std::string sql(kNextFirstWith);
  sql += "SELECT ";
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    if (i) sql += ",\n";
    sql += "count(CASE WHEN " + view_condition(kinds[i], switches, SqlForm::Fast) + " THEN 1 END)";
  }
  // No condition here names the area, and joining an area by its key never adds a row, so
  // the area join of the views is left out.
  sql += "\nFROM tasks t\nLEFT JOIN projects p ON p.id = t.project_id AND p.deleted = 0\n";
  sql += kNextFirstJoin;
  sql += "\nWHERE ";
  sql += view_sql::kOpenTask;
  if (BRINDO_TRY(any_live_assignee(store))) sql = apply_effective_list(sql);
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(sql));
  return query_row(*stmt, {day}, [](const Statement& s) -> Result<ViewCounts> {
    ViewCounts c;
    std::int64_t* fields[] = {&c.inbox,     &c.today,   &c.next,      &c.waiting,
                              &c.scheduled, &c.someday, &c.reminders, &c.starred};
    for (int i = 0; i < 8; ++i) *fields[i] = BRINDO_TRY(s.get<std::int64_t>(i));
    return c;
  });
}

}  // namespace

Result<ViewCounts> view_counts(Store& store, std::string_view day, ReadPath path) {
  if (path == ReadPath::Fast) {
    const auto overdue = BRINDO_TRY(count_overdue(store, day));
    auto c = BRINDO_TRY(count_lists_in_one_pass(store, day));
    c.overdue = overdue;
    return c;
  }
  ViewCounts c;
  c.overdue = BRINDO_TRY(count_overdue(store, day));
  auto len = [&](ViewKind kind) { return view_length(store, View::of(kind), day, path); };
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

}  // namespace brindo
