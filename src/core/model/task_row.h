#pragma once
// The list item every task list is made of (TaskRow), the one SELECT text it is read from,
// and the rules folded into that text: a task's effective list (a task given to another member
// of a shared project counts as waiting) and the next-action rule of a project (`up`).
//
// Readers append " WHERE <condition> <order>" to kTaskRowSelect, pass the statement through
// apply_effective_list where the list is meant as the effective one, and read the rows with
// collect_task_rows. The aliases inside the text are fixed: `t` the task, `p` its live project,
// `a` its live area, `o` the other tasks of the next-action rule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/model/task_list.h"
#include "core/recur/recurrence.h"
#include "core/store/sqlite.h"

namespace brindo {

struct TaskRow {
  std::string id;
  std::string title;
  StoredList list;  // the effective list
  std::string status;
  std::optional<std::string> area_id;     // the live project's area, else the task's own
  std::optional<std::string> area;        // title of that area when its row is live
  std::optional<std::string> project_id;  // as stored, even when the project is deleted
  std::optional<std::string> project;     // title of the live project
  std::optional<std::string> due;
  std::optional<std::string> defer_until;
  std::optional<std::string> my_day;
  std::optional<std::string> waiting_for;  // member name when given to another member
  bool important = false;
  std::optional<std::string> repeats;  // the rule in words; none when no readable rule
  std::vector<std::string> contexts;
  bool has_notes = false;
  std::int64_t steps_total = 0;
  std::int64_t steps_done = 0;
  std::optional<std::string> completed_at;
  std::string created_at;
  std::optional<std::string> reminder_at;
  bool later = false;
  bool up = false;
  bool urgent = false;
  std::optional<std::string> assignee;  // an empty stored value reads as none

  friend bool operator==(const TaskRow&, const TaskRow&) = default;
};

// The 25 keys in field order; texts that are absent are null. The second moves the texts.
Json to_json(const TaskRow& row);
Json to_json(TaskRow&& row);

// The area of a task: its live project's area when it is in one, else its own.
inline constexpr std::string_view kTaskArea =
    "(CASE WHEN p.id IS NOT NULL THEN p.area_id ELSE t.area_id END)";

// The effective list of `t` and of `o`: "waiting" when the task is given to someone other than
// this user (meta `person`, absent = empty), else the stored list.
inline constexpr std::string_view kEffectiveListT =
    "(CASE WHEN (t.assignee IS NOT NULL AND t.assignee <> '' AND t.assignee <> "
    "COALESCE((SELECT value FROM meta WHERE key = 'person'), '')) THEN 'waiting' ELSE t.list "
    "END)";
inline constexpr std::string_view kEffectiveListO =
    "(CASE WHEN (o.assignee IS NOT NULL AND o.assignee <> '' AND o.assignee <> "
    "COALESCE((SELECT value FROM meta WHERE key = 'person'), '')) THEN 'waiting' ELSE o.list "
    "END)";

// Whether `t` is a current next action: no project, a due day, marked a next action
// (later = 0), or no other started, undated, open, live next/inbox task of its project comes
// before it (marked, or earlier by sort, created_at, id). "Started" is judged against SQLite's
// own local date, not a day the caller passes.
inline constexpr std::string_view kUpRule =
    "(t.project_id IS NULL OR t.due IS NOT NULL OR t.later = 0 OR NOT EXISTS (SELECT 1 FROM "
    "tasks o\n"
    "WHERE o.project_id = t.project_id AND o.id <> t.id AND o.deleted = 0 AND o.status = "
    "'open'\n"
    "AND (o.list = 'next' OR o.list = 'inbox') AND o.due IS NULL\n"
    "AND (o.defer_until IS NULL OR o.defer_until <= date('now', 'localtime'))\n"
    "AND (o.later = 0 OR o.sort < t.sort OR (o.sort = t.sort AND (o.created_at < t.created_at\n"
    "OR (o.created_at = t.created_at AND o.id < t.id))))))";

// The next-action rule with one look per project instead of one subquery per task.
// next_first_with() names, for every project with an open undated task, whether one of its
// candidates (a task the rule's subquery could find: live, open, next or inbox, undated,
// started by SQLite's local date) is marked (later = 0), and the id, sort and created_at of its
// first candidate by sort, created_at, id (all null when it has none). kUpByFirst is then true
// for `t` exactly when kUpRule is: the rule's subquery finds a row unless the project has no
// candidate, or none is marked (`t` itself is not: its later is not 0) and the first is `t`
// itself or comes after `t` (ids are unique, so the order is strict).
// Statements using kUpByFirst begin with next_first_with() and join kNextFirstJoin after `t`.
// The index tasks_next_first holds the candidates' columns in that order, so each project costs
// a few short index reads and the project list one pass over the index.
const std::string& next_first_with();

inline constexpr std::string_view kNextFirstJoin =
    "LEFT JOIN next_first nf ON nf.project_id = t.project_id";
inline constexpr std::string_view kUpByFirst =
    "(t.project_id IS NULL OR t.due IS NOT NULL OR t.later = 0 OR t.id IS NULL OR nf.id IS "
    "NULL\n"
    "OR (nf.marked = 0 AND (nf.id = t.id OR nf.sort > t.sort OR (nf.sort = t.sort AND "
    "(nf.created_at > t.created_at\n"
    "OR (nf.created_at = t.created_at AND nf.id > t.id))))))";

// The FROM clause of task_row_select: the task, its live project, its live area.
inline constexpr std::string_view kTaskRowFrom =
    "FROM tasks t\n"
    "LEFT JOIN projects p ON p.id = t.project_id AND p.deleted = 0\n"
    "LEFT JOIN areas a ON a.id = (CASE WHEN p.id IS NOT NULL THEN p.area_id ELSE t.area_id END) "
    "AND a.deleted = 0";

// The SELECT text of every task list: 25 columns in TaskRow order, the FROM clause with the
// live project and area joins, and no WHERE.
const std::string& task_row_select();

// The same 25 columns with `up` from kUpByFirst: next_first_with(), the SELECT, the FROM clause
// and kNextFirstJoin; readers append " WHERE " as to task_row_select, with kUpByFirst in place
// of kUpRule.
const std::string& task_row_select_by_first();

// `sql` with every "t.list" replaced by kEffectiveListT and every "o.list" by kEffectiveListO,
// in one pass; the inserted texts are not searched again.
std::string apply_effective_list(std::string_view sql);

// A stored flag column: true only for a non-zero INTEGER, whatever else the column holds.
bool read_flag(const Statement& s, int col);

// Maps the current row of a statement that begins with task_row_select. A column of an
// unexpected type fails with the column-type error. The flags important, later and urgent read
// as true only for a non-zero integer.
[[nodiscard]] Result<TaskRow> read_task_row(const Statement& s);

// Binds `args`, steps the statement to its end and maps every row; the first error ends it and
// nothing is returned but the error.
[[nodiscard]] Result<std::vector<TaskRow>> collect_task_rows(Statement& s, SqlArgs args);

// Splits at every single blank, keeping empty pieces ("a  b" gives "a", "", "b").
std::vector<std::string> split_context_names(std::string_view joined);

// The stored rule text read as a rule; text that does not read gives none, never an error.
std::optional<Recurrence> parse_stored_recurrence(std::string_view stored_rule);

// The rule in words, as `repeats` shows it.
std::string repeats_text(const Recurrence& rule);

}  // namespace brindo
