/*
 * Turns a view into task rows: a statement text is chosen for the view, rewritten to the effective
 * list where some live task has an assignee, prepared on the store's connection and run with the
 * day and, where needed, one argument. A search whose term suits the text index leaves this path
 * and goes through indexed_search instead. The assignee and area tests query the store on each
 * read that needs them, so the choice of statement follows the current data.
 */
#include "core/model/views.h"

#include <string>

#include "core/base/text.h"
#include "core/model/indexed_search.h"
#include "core/model/synced_settings.h"

namespace brindo {

Result<bool> any_live_assignee(Store& store) {
  // "> ''" adds nothing for texts and blobs but lets the planner seek in tasks_assignee.
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT EXISTS (SELECT 1 FROM tasks WHERE deleted = 0 AND assignee <> '' AND assignee > "
      "'')"));
  return query_row(*stmt, {}, [](const Statement& s) { return s.get<bool>(0); });
}

Result<bool> search_uses_text_index(Store& store, std::string_view query) {
  const std::string pattern = search_pattern(query);
  // Cuts off the "%" at each end, so the tests below see the text that is really matched: "50%"
  // gives the pattern "%50%" and the term "50", too short for the index. An empty query gives "%%"
  // and an empty term.
  const std::string_view term = std::string_view(pattern).substr(1, pattern.size() - 2);
  if (!is_valid_utf8(term) || term.find('\0') != std::string_view::npos) return false;
  std::size_t characters = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), hence characters: "añb"
  // has four bytes but counts as three.
  for (unsigned char c : term) characters += (c & 0xC0) != 0x80;
  if (characters < 3) return false;
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT EXISTS (SELECT 1 FROM areas WHERE deleted = 0 AND title LIKE ?1)"));
  const bool area_matches =
      BRINDO_TRY(query_row(*stmt, {pattern}, [](const Statement& s) { return s.get<bool>(0); }));
  return !area_matches;
}

Result<ReminderSwitches> read_reminder_switches(Store& store) {
  const auto show = BRINDO_TRY(read_reminders_show(store));
  return ReminderSwitches{show.today, show.scheduled};
}

namespace {

// The rewrite only when some live task is given to someone (every view and completed list
// reads live tasks only, and the next-action rule looks at live tasks only).
Result<std::string> rewrite(Store& store, const std::string& sql) {
  if (!BRINDO_TRY(any_live_assignee(store))) return sql;
  return apply_effective_list(sql);
}

Result<std::vector<TaskRow>> run(Store& store, const std::string& sql, std::string_view day,
                                 const std::string* arg) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(sql));
  // The order is the binding: the day is ?1, the argument ?2.
  if (arg) return collect_task_rows(*stmt, {day, *arg});
  return collect_task_rows(*stmt, {day});
}

}  // namespace

Result<PreparedView> prepare_view(Store& store, const View& v, std::int64_t page_limit) {
  ReminderSwitches switches;
  if (view_uses_reminder_switches(v.kind)) switches = BRINDO_TRY(read_reminder_switches(store));
  PreparedView out;
  const bool text_index =
      v.kind == ViewKind::Search && BRINDO_TRY(search_uses_text_index(store, v.arg));
  const std::string sql = page_limit > 0
                              ? view_page_statement(v.kind, switches, page_limit, text_index)
                              : view_statement(v.kind, switches, text_index);
  out.sql = BRINDO_TRY(rewrite(store, sql));
  out.takes_arg = view_takes_arg(v.kind);
  if (v.kind == ViewKind::Search)
    out.arg = search_pattern(v.arg);
  else if (out.takes_arg)
    out.arg = v.arg;
  return out;
}

Result<std::vector<TaskRow>> view(Store& store, const View& v, std::string_view day) {
  if (v.kind == ViewKind::Search && BRINDO_TRY(search_uses_text_index(store, v.arg)))
    return indexed_search(store, search_pattern(v.arg));
  auto prepared = BRINDO_TRY(prepare_view(store, v));
  // run gets a pointer into `prepared`, which must therefore outlive the call.
  return run(store, prepared.sql, day, prepared.takes_arg ? &prepared.arg : nullptr);
}

Result<std::vector<TaskRow>> completed(Store& store, const View& v, std::string_view day) {
  auto sql = completed_statement(v.kind);
  if (!sql) return std::vector<TaskRow>{};
  const auto text = BRINDO_TRY(rewrite(store, *sql));
  // Project and search also take ?2 as views, but have no completed statement and have already
  // returned above.
  const bool takes_arg = v.kind == ViewKind::Context || v.kind == ViewKind::Area;
  return run(store, text, day, takes_arg ? &v.arg : nullptr);
}

}  // namespace brindo
