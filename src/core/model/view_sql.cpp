#include "core/model/view_sql.h"

#include "core/model/task_row.h"

namespace brindo {

using namespace view_sql;

namespace {

std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

// The same condition with the context and step tests as IN over one pass of each table instead
// of a lookup per task; t.id is never NULL, so both forms select the same tasks.
constexpr std::string_view kSearchConditionByPass =
    "t.deleted = 0 AND (t.title LIKE ?2 OR t.notes LIKE ?2 OR t.waiting_for LIKE ?2 OR p.title "
    "LIKE ?2 OR a.title LIKE ?2\n"
    "OR t.id IN (SELECT tc.task_id FROM task_contexts tc JOIN contexts c ON c.id = tc.context_id\n"
    "WHERE tc.deleted = 0 AND c.deleted = 0 AND c.name LIKE ?2)\n"
    "OR t.id IN (SELECT s.task_id FROM steps s WHERE s.deleted = 0 AND s.title LIKE ?2))\n"
    "AND ?1 = ?1";

// The tasks the search can match, from the text index (text_index.h) and the few projects and
// contexts whose names match: every task the search condition matches is among them. ?2 is
// "%", the term, "%"; the index is asked for the term as one phrase (quotes doubled). CROSS
// JOIN keeps the few matching projects and contexts first, looking their tasks up by index.
constexpr std::string_view kSearchCandidates =
    "t.rowid IN (SELECT rowid FROM task_text WHERE task_text MATCH "
    "'\"' || replace(substr(?2, 2, length(?2) - 2), '\"', '\"\"') || '\"'\n"
    "UNION ALL SELECT ts.rowid FROM step_text JOIN steps s ON s.rowid = step_text.rowid\n"
    "JOIN tasks ts ON ts.id = s.task_id WHERE step_text MATCH "
    "'\"' || replace(substr(?2, 2, length(?2) - 2), '\"', '\"\"') || '\"'\n"
    "UNION ALL SELECT ts.rowid FROM projects pm CROSS JOIN tasks ts ON ts.project_id = pm.id\n"
    "WHERE pm.deleted = 0 AND pm.title LIKE ?2 AND ts.deleted = 0\n"
    "UNION ALL SELECT ts.rowid FROM contexts cm CROSS JOIN task_contexts tl ON tl.context_id = "
    "cm.id\n"
    "JOIN tasks ts ON ts.id = tl.task_id WHERE cm.deleted = 0 AND cm.name LIKE ?2 AND tl.deleted "
    "= 0)";

}  // namespace

bool view_uses_reminder_switches(ViewKind kind) {
  return kind == ViewKind::Today || kind == ViewKind::Scheduled;
}

bool view_takes_arg(ViewKind kind) {
  return kind == ViewKind::Context || kind == ViewKind::Area || kind == ViewKind::Project ||
         kind == ViewKind::Search;
}

bool view_uses_up_rule(ViewKind kind) {
  return kind == ViewKind::Today || kind == ViewKind::Next || kind == ViewKind::Context;
}

bool view_names_project(ViewKind kind) {
  switch (kind) {
    case ViewKind::Today:
    case ViewKind::Next:
    case ViewKind::Scheduled:
    case ViewKind::Starred:
    case ViewKind::Context:
    case ViewKind::Area:
    case ViewKind::Search:
      return true;
    default:
      return false;
  }
}

bool view_names_area(ViewKind kind) { return kind == ViewKind::Search; }

bool view_reads_open_tasks(ViewKind kind) {
  return kind != ViewKind::Logbook && kind != ViewKind::Project && kind != ViewKind::Search;
}

std::string view_condition(ViewKind kind, ReminderSwitches switches, bool text_index) {
  const std::string_view up = kUpByFirst;
  switch (kind) {
    case ViewKind::Inbox: {
      constexpr std::string_view unfiled =
          " AND t.list = 'inbox' AND t.project_id IS NULL AND t.recurrence IS NULL AND "
          "t.due IS NULL AND ";
      return cat({kOpenTask, unfiled, kStarted, " AND NOT ", kTodayMatch});
    }
    case ViewKind::Today: {
      const std::string_view reminders =
          switches.today ? "1" : "(t.list <> 'reminders' OR COALESCE(t.my_day = ?1, 0))";
      return cat({kOpenTask, " AND ", kActiveProject, " AND t.list <> 'someday' AND ", reminders,
                  " AND ", kTodayMatch, " AND (", up,
                  " OR COALESCE(t.my_day = ?1, 0) OR COALESCE(t.due <= ?1, 0))"});
    }
    case ViewKind::Next:
      // The IN term repeats what kNextLists implies, so that the read walks only the next and
      // inbox parts of the index of open tasks.
      return cat({kOpenTask, " AND t.list IN ('next', 'inbox') AND ", kNextLists,
                  " AND t.due IS NULL AND ", kStarted, " AND ", kActiveProject, " AND NOT ",
                  kTodayMatch, " AND ", up});
    case ViewKind::Waiting:
      return cat({kOpenTask, " AND t.list = 'waiting' AND ", kStarted});
    case ViewKind::Scheduled: {
      const std::string_view reminders = switches.scheduled ? "1" : "t.list <> 'reminders'";
      return cat({kOpenTask, " AND t.list <> 'someday' AND ", reminders, " AND ", kActiveProject,
                  " AND (t.due IS NOT NULL OR t.defer_until IS NOT NULL) AND ?1 = ?1"});
    }
    case ViewKind::Someday:
      return cat({kOpenTask, " AND t.list = 'someday' AND ?1 = ?1"});
    case ViewKind::Reminders:
      return cat({kOpenTask, " AND t.list = 'reminders' AND ?1 = ?1"});
    case ViewKind::Starred:
      return cat({kOpenTask, " AND t.important = 1 AND t.list <> 'someday' AND ", kActiveProject,
                  " AND ?1 = ?1"});
    case ViewKind::Logbook:
      return "t.deleted = 0 AND t.status = 'done' AND ?1 = ?1";
    case ViewKind::Context:
      return cat({kOpenTask, " AND t.list IN ('next','inbox') AND ", kStarted, " AND ",
                  kActiveProject, " AND ", kContextLink, " AND ", up});
    case ViewKind::Area:
      return cat({kOpenTask, " AND ", kTaskArea, " = ?2 AND ?1 = ?1"});
    case ViewKind::Project:
      return "t.deleted = 0 AND t.project_id = ?2 AND ?1 = ?1";
    case ViewKind::Search:
      // Few candidates: the steps and context names of each are looked up, not read whole.
      if (text_index) return cat({kSearchCandidates, "\nAND ", kSearchCondition});
      return std::string(kSearchConditionByPass);
  }
  return {};
}

std::string_view view_order_keys(ViewKind kind) {
  switch (kind) {
    case ViewKind::Today:
      return "COALESCE(t.urgent = 1 AND t.due <= ?1, 0) DESC, t.today_sort IS NULL, "
             "t.today_sort, t.important DESC, t.due IS NULL, t.due, t.sort, t.created_at";
    case ViewKind::Scheduled:
      return "COALESCE(t.due, t.defer_until), t.title";
    case ViewKind::Logbook:
      return "t.completed_at DESC";
    case ViewKind::Area:
      return "CASE t.list WHEN 'next' THEN 0 WHEN 'waiting' THEN 1 WHEN 'inbox' THEN 2 ELSE 3 END, "
             "t.sort, t.created_at";
    case ViewKind::Project:
      return "t.status = 'done', t.sort, t.created_at";
    case ViewKind::Search:
      return "t.status <> 'open', t.completed_at DESC, t.title";
    default:
      return "t.sort, t.created_at";
  }
}

std::int64_t view_limit(ViewKind kind) {
  if (kind == ViewKind::Logbook) return 300;
  if (kind == ViewKind::Search) return 2000;
  return 0;
}

std::string view_order(ViewKind kind) {
  std::string out = cat({"ORDER BY ", view_order_keys(kind)});
  if (const auto limit = view_limit(kind)) out += " LIMIT " + std::to_string(limit);
  return out;
}

namespace {

// The order of the fast form: the view's keys, then the stored order of the rows (rowid), so
// that rows tied on the keys come in one fixed order. The logbook's newest stored first, the
// order in which its index of done tasks hands over tied rows, so that it still reads no more
// index entries than it shows.
std::string fast_order(ViewKind kind) {
  return cat({"ORDER BY ", view_order_keys(kind),
              kind == ViewKind::Logbook ? ", t.rowid DESC" : ", t.rowid"});
}

}  // namespace

std::string view_rows_from(ViewKind kind, bool text_index) {
  const bool area = view_names_area(kind);
  std::string from = "FROM tasks t";
  if (view_reads_open_tasks(kind) && kind != ViewKind::Area) from += " INDEXED BY tasks_open_rows";
  // The search without candidates tests every live task; table order reads each page once.
  if (kind == ViewKind::Search && !text_index) from += " NOT INDEXED";
  if (view_names_project(kind) || area)
    from += "\nLEFT JOIN projects p ON p.id = t.project_id AND p.deleted = 0";
  if (area) from += cat({"\nLEFT JOIN areas a ON a.id = ", kTaskArea, " AND a.deleted = 0"});
  if (view_uses_up_rule(kind)) from += cat({"\n", kNextFirstJoin});
  return from;
}

bool view_page_counts_in_pass(ViewKind kind) { return view_names_project(kind); }

std::string view_page_statement(ViewKind kind, ReminderSwitches switches, std::int64_t limit,
                                bool text_index) {
  if (const auto own = view_limit(kind); own > 0 && own < limit) limit = own;
  const std::string order = fast_order(kind);
  const std::string chosen =
      cat({view_rows_from(kind, text_index), "\nWHERE ", view_condition(kind, switches, text_index),
           "\n", order, " LIMIT ", std::to_string(limit)});
  std::string sql = view_uses_up_rule(kind) ? next_first_with() : std::string();
  if (!view_page_counts_in_pass(kind)) {
    return cat(
        {sql, task_row_select(), "\nWHERE t.rowid IN (SELECT t.rowid ", chosen, ")\n", order});
  }
  // `chosen`: the rows of the page, each with the number of rows the condition selects. The
  // window counts every row before the LIMIT cuts them, so one pass over the condition gives
  // both; the count is read once, as a constant column.
  sql = sql.empty() ? std::string("WITH ") : sql.substr(0, sql.rfind(')') + 1) + ",\n";
  sql +=
      cat({"chosen AS MATERIALIZED (SELECT t.rowid AS chosen_rowid, count(*) OVER () AS "
           "chosen_count ",
           chosen, ")\n"});
  std::string select = task_row_select();
  select.insert(select.size() - kTaskRowFrom.size(),
                ", (SELECT chosen_count FROM chosen LIMIT 1)\n");
  return cat({sql, select, "\nWHERE t.rowid IN (SELECT chosen_rowid FROM chosen)\n", order});
}

std::string view_statement(ViewKind kind, ReminderSwitches switches, bool text_index) {
  // The search builds its 25 columns only for the rows within its LIMIT, not for every match.
  if (kind == ViewKind::Search)
    return view_page_statement(kind, switches, view_limit(kind), text_index);
  // The per-project pass costs a few milliseconds however few rows a view shows; the views
  // that do not test the rule compute `up` only for the rows they show, one subquery each.
  std::string select = view_uses_up_rule(kind) ? task_row_select_by_first() : task_row_select();
  if (kind == ViewKind::Next || kind == ViewKind::Context || kind == ViewKind::Inbox) {
    // Left to itself SQLite walks the undated (next, inbox) or next and inbox (context) tasks
    // and reads each table row; the index of open tasks holds every task column the condition
    // tests, so only the rows shown are read.
    constexpr std::string_view from = "FROM tasks t\n";
    select.replace(select.find(from), from.size(), "FROM tasks t INDEXED BY tasks_open_rows\n");
  }
  std::string order = fast_order(kind);
  if (const auto limit = view_limit(kind)) order += " LIMIT " + std::to_string(limit);
  return cat({select, " WHERE ", view_condition(kind, switches), " ", order});
}

std::optional<std::string> completed_condition(ViewKind kind) {
  switch (kind) {
    case ViewKind::Inbox:
      return "t.list = 'inbox' AND t.project_id IS NULL AND ?1 = ?1";
    case ViewKind::Today:
      return "date(t.completed_at, 'localtime') = ?1";
    case ViewKind::Next:
      return cat({kNextLists, " AND ?1 = ?1"});
    case ViewKind::Waiting:
      return "t.list = 'waiting' AND ?1 = ?1";
    case ViewKind::Someday:
      return "t.list = 'someday' AND ?1 = ?1";
    case ViewKind::Reminders:
      return "t.list = 'reminders' AND ?1 = ?1";
    case ViewKind::Starred:
      return "t.important = 1 AND ?1 = ?1";
    case ViewKind::Context:
      return cat({kContextLink, " AND ?1 = ?1"});
    case ViewKind::Area:
      return cat({kTaskArea, " = ?2 AND ?1 = ?1"});
    case ViewKind::Scheduled:
    case ViewKind::Logbook:
    case ViewKind::Project:
    case ViewKind::Search:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> completed_statement(ViewKind kind) {
  auto condition = completed_condition(kind);
  if (!condition) return std::nullopt;
  // Completed lists test no rule but may sort thousands of done rows before their LIMIT, so
  // `up` comes from the one pass per project. The Inbox's rows have no project: the rule's
  // first term holds, its subquery never runs, and the pass would cost more than the rows.
  const std::string& select =
      kind == ViewKind::Inbox ? task_row_select() : task_row_select_by_first();
  return cat({select, " WHERE t.deleted = 0 AND t.status = 'done' AND ", *condition,
              " ORDER BY t.completed_at DESC LIMIT 100"});
}

std::string search_pattern(std::string_view query) {
  std::string out = "%";
  for (char c : query)
    if (c != '%' && c != '_') out += c;
  out += '%';
  return out;
}

}  // namespace brindo
