#include "core/model/open_work.h"

#include "core/model/task_list.h"
#include "core/model/task_row.h"
#include "core/model/view_sql.h"
#include "core/store/cell_map.h"
#include "core/store/meta_keys.h"
#include "core/store/sql_compare.h"

namespace brindo {

namespace {

// A project row, live or deleted. `active` is p.status = 'active'.
struct ProjectFacts {
  bool live = false;
  Tri active = Tri::Unknown;
  OwnedCell area_id;
};

// A row of the next-action pass: whether no candidate is marked (marked = 0), and the id, sort
// and created_at of the project's first candidate.
struct FirstCandidate {
  Tri unmarked = Tri::Unknown;
  OwnedCell id, sort, created_at;
};

Result<CellMap<ProjectFacts>> read_projects(Store& store) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT id, deleted = 0, status = 'active', area_id FROM projects"));
  CellMap<ProjectFacts> out;
  BRINDO_TRY(query_each(*stmt, {}, [&](const Statement& s) {
    if (auto* p = out.slot(read_cell(s, 0)))
      *p =
          ProjectFacts{read_truth(s, 1) == Tri::True, read_truth(s, 2), OwnedCell(read_cell(s, 3))};
  }));
  return out;
}

Result<CellMap<FirstCandidate>> read_next_first(Store& store, bool rewrite) {
  const std::string sql =
      next_first_with() + "SELECT project_id, marked = 0, id, sort, created_at FROM next_first";
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(rewrite ? apply_effective_list(sql) : sql));
  CellMap<FirstCandidate> out;
  BRINDO_TRY(query_each(*stmt, {}, [&](const Statement& s) {
    if (auto* f = out.slot(read_cell(s, 0)))
      *f = FirstCandidate{read_truth(s, 1), OwnedCell(read_cell(s, 2)), OwnedCell(read_cell(s, 3)),
                          OwnedCell(read_cell(s, 4))};
  }));
  return out;
}

// The columns of the pass over the open tasks, each read at most once: a statement that names a
// column several times makes SQLite decode it from the row each time.
enum Column {
  kList,
  kProjectId,
  kNoRule,  // recurrence IS NULL
  kDue,
  kDeferUntil,
  kMyDay,
  kImportant,
  kLater,
  kAssignee,
  kAreaId,
  kSort,
  kCreatedAt,
  kId,
};

// The pass's statement. A column that no count of this run reads (the assignee without the
// effective-list rewrite, the area for the list counts alone) is NULL instead: SQLite would
// decode it from every row.
std::string open_task_pass(bool rewrite, OpenWorkScope scope) {
  std::string sql =
      "SELECT t.list, t.project_id, t.recurrence IS NULL, t.due, t.defer_until, t.my_day, "
      "t.important, t.later, ";
  sql += rewrite ? "t.assignee, " : "NULL, ";
  sql += scope == OpenWorkScope::Everything ? "t.area_id, " : "NULL, ";
  sql +=
      "t.sort, t.created_at, t.id\n"
      "FROM tasks t INDEXED BY tasks_open_rows WHERE t.deleted = 0 AND t.status = 'open'";
  return sql;
}

// The rest of the next-action rule for a task of a project: the project has no candidate, or
// none is marked and its first candidate is the task itself or comes after it.
Tri first_candidate_allows(const FirstCandidate* nf, const SqlCell& id, const SqlCell& sort,
                           const SqlCell& created_at) {
  if (!nf) return Tri::True;
  const SqlCell nid = nf->id.cell(), nsort = nf->sort.cell(), ncreated = nf->created_at.cell();
  return is_null(nid) ||
         (nf->unmarked &&
          (sql_eq(nid, id) || sql_gt(nsort, sort) ||
           (sql_eq(nsort, sort) &&
            (sql_gt(ncreated, created_at) || (sql_eq(ncreated, created_at) && sql_gt(nid, id))))));
}

void count_if(Tri condition, std::int64_t& n) {
  if (condition == Tri::True) ++n;
}

// A list column as the conditions test it: NULL, one of the lists, or another value (a blob
// never equals a text).
enum class ListName { Null, Inbox, Next, Waiting, Someday, Reminders, Other };

ListName list_name(const SqlCell& c) {
  if (c.null()) return ListName::Null;
  if (c.type != SqlType::Text) return ListName::Other;
  const auto list = parse_task_list(c.bytes);
  if (!list) return ListName::Other;
  switch (*list) {
    case TaskList::Inbox:
      return ListName::Inbox;
    case TaskList::Next:
      return ListName::Next;
    case TaskList::Waiting:
      return ListName::Waiting;
    case TaskList::Someday:
      return ListName::Someday;
    case TaskList::Reminders:
      return ListName::Reminders;
  }
  return ListName::Other;
}

// list = 'name' and list <> 'name'.
Tri list_is(ListName list, ListName name) {
  return list == ListName::Null ? Tri::Unknown : tri(list == name);
}
Tri list_is_not(ListName list, ListName name) { return !list_is(list, name); }

// This user's name in shared projects (meta `person`, absent = empty).
Result<OwnedCell> read_person(Store& store) {
  auto stmt = BRINDO_TRY(
      store.conn.prepare_cached("SELECT COALESCE((SELECT value FROM meta WHERE key = ?1), '')"));
  return query_row(*stmt, {meta_key::kPerson},
                   [](const Statement& s) { return OwnedCell(read_cell(s, 0)); });
}

// Adds the open tasks, one row of the pass at a time, to every count they belong to.
class OpenTaskTally {
 public:
  OpenTaskTally(std::string_view day, ReminderSwitches switches, bool rewrite, OpenWorkScope scope,
                const OwnedCell& person, const CellMap<ProjectFacts>& projects,
                const CellMap<FirstCandidate>& firsts, OpenWork& out)
      : day_(text_cell(day)),
        switches_(switches),
        rewrite_(rewrite),
        lists_only_(scope == OpenWorkScope::ListsOnly),
        person_(person),
        projects_(projects),
        firsts_(firsts),
        out_(out) {}

  void add(const Statement& s);
  // Counts a live link of a task (task_id, context_id) when the task is a current next action.
  void add_link(const Statement& s);
  // Writes the area and context counts, those of text ids, into the result.
  void finish();

 private:
  // The project of the task being added, looked up once per run of tasks with the same id.
  void look_up_project(const SqlCell& pid);

  const SqlCell day_;
  const ReminderSwitches switches_;
  const bool rewrite_;
  const bool lists_only_;
  const OwnedCell& person_;
  const CellMap<ProjectFacts>& projects_;
  const CellMap<FirstCandidate>& firsts_;
  OpenWork& out_;
  CellMap<char> current_;  // tasks whose context links count
  CellMap<std::int64_t> areas_, contexts_;

  struct {
    bool valid = false;
    SqlType type = SqlType::Null;
    std::string bytes;
    const ProjectFacts* project = nullptr;
    const FirstCandidate* first = nullptr;
    ProjectOpenCounts* counts = nullptr;
  } last_;
};

const SqlCell kEmpty = text_cell(""), kZero = int_cell(0), kOne = int_cell(1);

void OpenTaskTally::look_up_project(const SqlCell& pid) {
  // The index keeps the tasks of a project together within a list.
  if (last_.valid && pid.type == last_.type && pid.bytes == last_.bytes) return;
  last_.valid = true;
  last_.type = pid.type;
  last_.bytes.assign(pid.bytes);
  last_.project = projects_.find(pid);
  last_.first = firsts_.find(pid);
  last_.counts =
      pid.type == SqlType::Text && !lists_only_ ? &text_slot(out_.projects, pid.bytes) : nullptr;
}

void OpenTaskTally::add(const Statement& s) {
  const SqlCell stored = read_cell(s, kList);
  const SqlCell pid = read_cell(s, kProjectId);
  if (!pid.null()) look_up_project(pid);
  const ProjectFacts* any = pid.null() ? nullptr : last_.project;
  const ProjectFacts* live = any && any->live ? any : nullptr;
  // (t.project_id IS NULL OR p.status = 'active' OR p.id IS NULL), with p the live project row
  // (the lists) or any project row (the overdue count and the context rows).
  const Tri active_live = is_null(pid) || (live ? live->active : Tri::True);
  const Tri active_any = is_null(pid) || (any ? any->active : Tri::True);
  const ListName filed = list_name(stored);

  // Project rows: open tasks, and those filed in Next Actions.
  if (!pid.null() && last_.counts) {
    ++last_.counts->open;
    if (filed == ListName::Next) ++last_.counts->next;
  }
  // Area rows: the task's area is its live project's, else its own.
  if (!lists_only_) {
    const SqlCell area = live ? live->area_id.cell() : read_cell(s, kAreaId);
    if (area.type == SqlType::Text) ++*areas_.slot(area);
  }

  // The effective list: "waiting" for a task given to someone other than this user.
  ListName list = filed;
  if (rewrite_) {
    const SqlCell assignee = read_cell(s, kAssignee);
    if ((not_null(assignee) && sql_ne(assignee, kEmpty) && sql_ne(assignee, person_.cell())) ==
        Tri::True)
      list = ListName::Waiting;
  }
  ViewCounts& lists = out_.lists;
  if (list == ListName::Someday) {
    // No other count takes a task of Someday/Maybe (its stored list is Someday/Maybe too).
    ++lists.someday;
    return;
  }
  if (list == ListName::Reminders) ++lists.reminders;

  const SqlCell due = read_cell(s, kDue), defer = read_cell(s, kDeferUntil),
                my_day = read_cell(s, kMyDay);
  const Tri started = is_null(defer) || sql_le(defer, day_);
  const Tri in_my_day = known(sql_eq(my_day, day_));
  const Tri due_by = known(sql_le(due, day_));
  const Tri today_match = in_my_day || due_by || known(sql_le(defer, day_));
  const Tri not_someday = list_is_not(list, ListName::Someday);
  const Tri is_next = list_is(list, ListName::Next), is_inbox = list_is(list, ListName::Inbox);
  const Tri no_rule = list == ListName::Inbox ? read_truth(s, kNoRule) : Tri::Unknown;

  count_if(is_inbox && is_null(pid) && no_rule && is_null(due) && started && !today_match,
           lists.inbox);
  count_if(list_is(list, ListName::Waiting) && started, lists.waiting);

  const Tri today =
      not_someday &&
      (switches_.today ? Tri::True : list_is_not(list, ListName::Reminders) || in_my_day) &&
      today_match;
  const Tri next_lists = is_next || (is_inbox && (not_null(pid) || !no_rule));
  const Tri next_action = next_lists && is_null(due) && started && !today_match;
  const Tri in_context = (is_next || is_inbox) && started;
  // The next-action rule: its terms on the task, then the project's first candidate, read only
  // when a count depends on it.
  Tri up = is_null(pid) || not_null(due);
  SqlCell id;
  if (up != Tri::True &&
      (today != Tri::False || next_action != Tri::False || in_context != Tri::False)) {
    up = up || sql_eq(read_cell(s, kLater), kZero);
    if (up != Tri::True) {
      id = read_cell(s, kId);
      up = up || is_null(id) ||
           first_candidate_allows(last_.first, id, read_cell(s, kSort), read_cell(s, kCreatedAt));
    }
  }

  count_if(active_live && today && (up || in_my_day || due_by), lists.today);
  count_if(active_live && next_action && up, lists.next);
  count_if(active_live && not_someday &&
               (switches_.scheduled ? Tri::True : list_is_not(list, ListName::Reminders)) &&
               (not_null(due) || not_null(defer)),
           lists.scheduled);
  if ((active_live && not_someday) != Tri::False)
    count_if(active_live && not_someday && sql_eq(read_cell(s, kImportant), kOne), lists.starred);
  count_if(active_any && list_is_not(filed, ListName::Someday) &&
               list_is_not(filed, ListName::Reminders) && sql_lt(due, day_),
           lists.overdue);
  if (!lists_only_ && (active_any && in_context && up) == Tri::True) {
    if (id.null()) id = read_cell(s, kId);
    current_.slot(id);
  }
}

void OpenTaskTally::add_link(const Statement& s) {
  if (!current_.find(read_cell(s, 0))) return;
  const SqlCell context = read_cell(s, 1);
  if (context.type == SqlType::Text) ++*contexts_.slot(context);
}

void OpenTaskTally::finish() {
  const auto copy = [](const CellMap<std::int64_t>& from, TextMap<std::int64_t>& to) {
    to.reserve(from.size());
    from.for_each([&](const SqlCell& key, std::int64_t n) { to.emplace(key.bytes, n); });
  };
  copy(areas_, out_.areas);
  copy(contexts_, out_.contexts);
}

}  // namespace

Result<OpenWork> count_open_work(Store& store, std::string_view day, OpenWorkScope scope) {
  const auto switches = BRINDO_TRY(read_reminder_switches(store));
  const bool rewrite = BRINDO_TRY(any_live_assignee(store));
  const auto person = BRINDO_TRY(read_person(store));
  const auto projects = BRINDO_TRY(read_projects(store));
  const auto firsts = BRINDO_TRY(read_next_first(store, rewrite));

  OpenWork out;
  OpenTaskTally tally(day, switches, rewrite, scope, person, projects, firsts, out);
  auto pass = BRINDO_TRY(store.conn.prepare_cached(open_task_pass(rewrite, scope)));
  BRINDO_TRY(query_each(*pass, {}, [&](const Statement& s) { tally.add(s); }));
  if (scope == OpenWorkScope::ListsOnly) return out;
  auto links = BRINDO_TRY(
      store.conn.prepare_cached("SELECT task_id, context_id FROM task_contexts WHERE deleted = 0"));
  BRINDO_TRY(query_each(*links, {}, [&](const Statement& s) { tally.add_link(s); }));
  tally.finish();
  return out;
}

}  // namespace brindo
