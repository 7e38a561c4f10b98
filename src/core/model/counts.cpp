#include "core/model/counts.h"

#include <string>

#include "core/model/open_work.h"
#include "core/model/task_row.h"
#include "core/model/view_sql.h"

namespace brindo {

Json to_json(const ViewCounts& c) {
  Json j = Json::object();
  // The counts are keyed by the names of their views.
  auto count = [&j](ViewKind kind, std::int64_t n) { j[std::string(view_kind_name(kind))] = n; };
  count(ViewKind::Inbox, c.inbox);
  count(ViewKind::Today, c.today);
  count(ViewKind::Next, c.next);
  count(ViewKind::Waiting, c.waiting);
  count(ViewKind::Scheduled, c.scheduled);
  count(ViewKind::Someday, c.someday);
  count(ViewKind::Reminders, c.reminders);
  count(ViewKind::Starred, c.starred);
  j["overdue"] = c.overdue;
  return j;
}

namespace {

// The count statement of `kind`: count(*) over the rows its view statement selects, with its
// condition as the WHERE clause (the order does not change the count; a LIMIT is applied to
// the result).
std::string count_statement(ViewKind kind, ReminderSwitches switches, bool rewrite,
                            bool text_index) {
  std::string sql = view_uses_up_rule(kind) ? next_first_with() : std::string();
  sql += "SELECT count(*)\n" + view_rows_from(kind, text_index);
  sql += "\nWHERE " + view_condition(kind, switches, text_index);
  return rewrite ? apply_effective_list(sql) : sql;
}

// The number of rows `v` selects, up to its limit. `rewrite`: some live task has an assignee.
Result<std::int64_t> count_rows(Store& store, const View& v, std::string_view day,
                                ReminderSwitches switches, bool rewrite) {
  const bool text_index =
      v.kind == ViewKind::Search && BRINDO_TRY(search_uses_text_index(store, v.arg));
  auto stmt =
      BRINDO_TRY(store.conn.prepare_cached(count_statement(v.kind, switches, rewrite, text_index)));
  const std::string arg = v.kind == ViewKind::Search ? search_pattern(v.arg) : v.arg;
  auto read = [](const Statement& s) { return s.get<std::int64_t>(0); };
  const auto n = view_takes_arg(v.kind) ? BRINDO_TRY(query_row(*stmt, {day, arg}, read))
                                        : BRINDO_TRY(query_row(*stmt, {day}, read));
  const auto limit = view_limit(v.kind);
  return limit > 0 && n > limit ? limit : n;
}

}  // namespace

Result<std::int64_t> view_length(Store& store, const View& v, std::string_view day) {
  ReminderSwitches switches;
  if (view_uses_reminder_switches(v.kind)) switches = BRINDO_TRY(read_reminder_switches(store));
  return count_rows(store, v, day, switches, BRINDO_TRY(any_live_assignee(store)));
}

Result<std::int64_t> count_overdue(Store& store, std::string_view day) {
  std::string sql =
      "SELECT count(*) FROM tasks t LEFT JOIN projects p ON p.id = t.project_id WHERE ";
  sql += view_sql::kOpenTask;
  sql += " AND ";
  sql += view_sql::kActiveProject;
  sql += " AND t.list NOT IN ('someday', 'reminders') AND t.due < ?1";
  return store.conn.query_value<std::int64_t>(sql, {day});
}

Result<ViewCounts> view_counts(Store& store, std::string_view day) {
  return BRINDO_TRY(count_open_work(store, day, OpenWorkScope::ListsOnly)).lists;
}

}  // namespace brindo
