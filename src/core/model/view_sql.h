#pragma once
// The SQL texts of the list views: the shared condition pieces, the statement of each view
// and of the completed items under a list, and the search pattern. The statements are built
// here as text only; views.h runs them.
//
// Every statement names ?1 (the day, "YYYY-MM-DD"); the context, area, project and search
// statements also name ?2 (the id, or the search pattern). Every "t.list" in them means the
// effective list once apply_effective_list has run over the text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/view.h"

namespace brindo {

namespace view_sql {
inline constexpr std::string_view kOpenTask = "t.deleted = 0 AND t.status = 'open'";
inline constexpr std::string_view kStarted = "(t.defer_until IS NULL OR t.defer_until <= ?1)";
inline constexpr std::string_view kTodayMatch =
    "(COALESCE(t.my_day = ?1, 0) OR COALESCE(t.due <= ?1, 0) OR COALESCE(t.defer_until <= ?1, "
    "0))";
inline constexpr std::string_view kActiveProject =
    "(t.project_id IS NULL OR p.status = 'active' OR p.id IS NULL)";
inline constexpr std::string_view kNextLists =
    "(t.list = 'next' OR (t.list = 'inbox' AND (t.project_id IS NOT NULL OR t.recurrence IS NOT "
    "NULL)))";
inline constexpr std::string_view kPlainOrder = "ORDER BY t.sort, t.created_at";
inline constexpr std::string_view kContextLink =
    "EXISTS (SELECT 1 FROM task_contexts tc WHERE tc.task_id = t.id AND tc.context_id = ?2 AND "
    "tc.deleted = 0)";
// What the search matches: a task's title, notes, waiting-on, its project's or area's title, one
// of its context names or step titles (?2 is the LIKE pattern).
inline constexpr std::string_view kSearchCondition =
    "t.deleted = 0 AND (t.title LIKE ?2 OR t.notes LIKE ?2 OR t.waiting_for LIKE ?2 OR p.title "
    "LIKE ?2 OR a.title LIKE ?2\n"
    "OR EXISTS (SELECT 1 FROM task_contexts tc JOIN contexts c ON c.id = tc.context_id\n"
    "WHERE tc.task_id = t.id AND tc.deleted = 0 AND c.deleted = 0 AND c.name LIKE ?2)\n"
    "OR EXISTS (SELECT 1 FROM steps s WHERE s.task_id = t.id AND s.deleted = 0 AND s.title LIKE "
    "?2))\n"
    "AND ?1 = ?1";
}  // namespace view_sql

// Where the tasks of the Reminders list also show.
struct ReminderSwitches {
  bool today = false;
  bool scheduled = false;
};

// True for the views whose statement depends on ReminderSwitches (today and scheduled).
bool view_uses_reminder_switches(ViewKind kind);

// True for the views that take ?2 (context, area, project, search).
bool view_takes_arg(ViewKind kind);

// The statements are written for speed, with the same rows in the same order as the plain
// reading of each list's rule: the views that test the next-action rule (and the completed
// lists but the Inbox's) compute it through the per-project pass of task_row.h (the statement
// then begins with next_first_with() and joins kNextFirstJoin); the inbox, next and context
// views filter on the index of open tasks, the last two testing the rule last; the search tests
// steps and context names with one pass over each table (IN) instead of a lookup per task (EXISTS),
// reads the tasks in table order and builds rows only for those within its LIMIT.

// The condition of a view (what follows " WHERE "), before the effective-list rewrite. It
// names `nf` wherever it needs the next-action rule. `text_index` (search only): the search tests
// its condition only on the candidates that the text index and the matching project and context
// names give (search_uses_text_index tells when it may).
std::string view_condition(ViewKind kind, ReminderSwitches switches, bool text_index = false);
// True when the view's condition needs the next-action rule (today, next, context).
bool view_uses_up_rule(ViewKind kind);
// True when the view's condition names the live project `p` (today, next, scheduled, starred,
// context, area, search) or the live area `a` (search).
bool view_names_project(ViewKind kind);
bool view_names_area(ViewKind kind);
// True when the view's condition begins with the open-task test (every view but logbook,
// project and search).
bool view_reads_open_tasks(ViewKind kind);
// The keys a view is ordered by (what follows "ORDER BY "), its LIMIT (0 for none), and the
// ORDER BY text with the LIMIT.
std::string_view view_order_keys(ViewKind kind);
std::int64_t view_limit(ViewKind kind);
std::string view_order(ViewKind kind);
// The select text (task_row_select, or task_row_select_by_first where the rule is tested),
// " WHERE ", the condition, a blank, the order; not yet rewritten.
std::string view_statement(ViewKind kind, ReminderSwitches switches, bool text_index = false);

// The FROM clause that the fast form tests a view's condition over (with the WHERE, it selects
// the same tasks as the view): the task; the index of open tasks for the views of open tasks
// but the area view; the live project and area only where the condition names them; the
// next-action pass where it tests the rule (the statement then begins with next_first_with()).
std::string view_rows_from(ViewKind kind, bool text_index = false);

// The fast form of a view's first `limit` rows (at most the view's own LIMIT): the tasks are
// chosen and ordered by the condition over view_rows_from, and the 25 columns are built only
// for the rows chosen. Where view_page_counts_in_pass, a 26th column follows: the number of
// rows the condition selects, all of them, before any LIMIT (the same in every row). In the
// fast form every view is ordered by its keys and then by rowid (the logbook by rowid
// descending), so that rows tied on the keys come in one fixed order, the same in a page as in
// the whole list.
std::string view_page_statement(ViewKind kind, ReminderSwitches switches, std::int64_t limit,
                                bool text_index = false);
// True for the views whose page statement also counts the view (those whose condition names
// the project): there each row tested costs a lookup, and one pass for the page and the count
// halves the work. The others count from their index alone for less than a window over every
// row would cost.
bool view_page_counts_in_pass(ViewKind kind);

// The condition of the completed items under a list, or none for the views that show none
// (scheduled, logbook, project, search).
std::optional<std::string> completed_condition(ViewKind kind);
// The select text with that condition and "ORDER BY t.completed_at DESC LIMIT 100".
std::optional<std::string> completed_statement(ViewKind kind);

// "%" + the query with every "%" and "_" removed + "%".
std::string search_pattern(std::string_view query);

}  // namespace brindo
