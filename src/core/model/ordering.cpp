/*
 * Gives tasks and projects a new order by redistributing sort values, and numbers the Today list.
 * sort_slots collects the values the listed rows hold now, and the k-th id then receives the k-th
 * smallest. reorder_in does this for tasks within a transaction its caller has opened and must
 * commit; reorder_tasks hands it the user's ids, app_order the ids it has sorted itself. Projects
 * follow the same scheme without the next-action check, while reorder_today writes plain
 * positions.
 */
#include "core/model/ordering.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "core/model/task_row.h"
#include "core/model/views.h"
#include "core/store/txn.h"

namespace brindo {

namespace {

// The present sort values of the rows, sorted, raised to strictly increase.
Result<std::vector<double>> sort_slots(Store& store, std::string_view table, IdList ids) {
  // SQL parameters can stand only for values, so the table name is part of the text.
  auto stmt = BRINDO_TRY(store.conn.prepare_cached("SELECT COALESCE(sort, 0) FROM " +
                                                   std::string(table) + " WHERE id = ?1"));
  std::vector<double> slots;
  slots.reserve(ids.size());
  for (const auto& id : ids)
    slots.push_back(
        BRINDO_TRY(query_row(*stmt, {id}, [](const Statement& s) { return s.get<double>(0); })));
  std::sort(slots.begin(), slots.end());
  // Equal values would leave the order of two rows undecided. Each slot is compared with the one
  // already raised before it, so a raise carries on: 2, 2, 2.0005 becomes 2, 2.001, 2.002.
  for (std::size_t i = 1; i < slots.size(); ++i)
    if (slots[i] <= slots[i - 1]) slots[i] = slots[i - 1] + 0.001;
  return slots;
}

// The listed tasks that are their project's automatic next action while some open undated next
// or inbox task of that project is not listed.
Result<std::vector<std::string>> watched_tasks(Store& store, IdList ids) {
  auto watch = BRINDO_TRY(store.conn.prepare_cached("SELECT t.later, " + std::string(kUpRule) +
                                                    ", t.project_id FROM tasks t WHERE t.id = ?1"));
  auto peers = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT id FROM tasks WHERE project_id = ?1 AND deleted = 0 AND status = 'open' AND list "
      "IN ('next', 'inbox') AND due IS NULL"));
  const std::unordered_set<std::string> listed(ids.begin(), ids.end());
  struct Watch {
    bool later = false;
    bool up = false;
    std::optional<std::string> project;
  };
  std::vector<std::string> out;
  for (const auto& id : ids) {
    auto w = BRINDO_TRY(query_optional(*watch, {id}, [](const Statement& s) -> Result<Watch> {
      return Watch{read_flag(s, 0), read_flag(s, 1),
                   BRINDO_TRY(s.get<std::optional<std::string>>(2))};
    }));
    // Only a task with `later` set that is up now has something to lose, and without a project it
    // has no peers to lose it to.
    if (!w || !w->project || !w->later || !w->up) continue;
    auto others = BRINDO_TRY(query_rows(*peers, {*w->project},
                                        [](const Statement& s) { return s.get<std::string>(0); }));
    if (std::any_of(others.begin(), others.end(),
                    [&](const std::string& o) { return !listed.contains(o); }))
      out.push_back(id);
  }
  return out;
}

// Inside an open transaction: gives the tasks the slots of their present sort values in the
// order of `ids`, and takes `later` off a task that stops being its project's next action.
Status reorder_in(Txn& txn, IdList ids) {
  // Checked here as well as in reorder_tasks, because app_order passes on however many open rows
  // its view holds.
  if (ids.size() < 2) return {};
  Store& store = txn.store();
  const auto slots = BRINDO_TRY(sort_slots(store, "tasks", ids));
  // This has to be read before the writes below: kUpRule is asked again afterwards, and the
  // difference between the two answers tells which tasks were displaced.
  const auto watched = BRINDO_TRY(watched_tasks(store, ids));
  for (std::size_t k = 0; k < ids.size(); ++k)
    BRINDO_TRY(set_field(txn, EntityKind::Task, ids[k], "sort", Json(slots[k])));
  if (!watched.empty()) {
    auto still_up = BRINDO_TRY(store.conn.prepare_cached("SELECT " + std::string(kUpRule) +
                                                         " FROM tasks t WHERE t.id = ?1"));
    // Runs once all the sorts are stored, so that no answer rests on a half-written order.
    for (const auto& id : watched) {
      const bool up = BRINDO_TRY(
          query_row(*still_up, {id}, [](const Statement& s) { return read_flag(s, 0); }));
      if (!up) BRINDO_TRY(set_field(txn, EntityKind::Task, id, "later", Json(0)));
    }
  }
  return {};
}

}  // namespace

Status reorder_tasks(Store& store, IdList ids, std::string_view label) {
  if (ids.size() < 2) return {};
  // The present order is read under the write lock.
  auto txn = BRINDO_TRY(begin_txn(store, label, TxnKind::Do));
  BRINDO_TRY(reorder_in(txn, ids));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

Status reorder(Store& store, IdList ids) { return reorder_tasks(store, ids, "Reorder"); }

Status app_order(Store& store, const View& v, std::string_view day) {
  auto txn = BRINDO_TRY(begin_txn(store, "Back to app order", TxnKind::Do));
  auto rows = BRINDO_TRY(view(store, v, day));
  // `row` points into `rows`, so that vector must stay unchanged until the ids are copied out.
  struct Kept {
    const TaskRow* row;
    std::size_t position;
  };
  std::vector<Kept> kept;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].status == "open") kept.push_back({&rows[i], i});
  // std::sort does not keep equal elements in place, so the view position settles ties. A starred
  // undated task precedes an unstarred dated one, since the star is compared first.
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    const auto& x = *a.row;
    const auto& y = *b.row;
    if (x.important != y.important) return x.important;
    if (x.due.has_value() != y.due.has_value()) return x.due.has_value();
    if (x.due && *x.due != *y.due) return *x.due < *y.due;
    return a.position < b.position;
  });
  std::vector<std::string> ids;
  ids.reserve(kept.size());
  for (const auto& k : kept) ids.push_back(k.row->id);
  BRINDO_TRY(reorder_in(txn, ids));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

Status reorder_projects(Store& store, IdList ids) {
  if (ids.size() < 2) return {};
  auto txn = BRINDO_TRY(begin_txn(store, "Reorder projects", TxnKind::Do));
  const auto slots = BRINDO_TRY(sort_slots(store, "projects", ids));
  for (std::size_t k = 0; k < ids.size(); ++k)
    BRINDO_TRY(set_field(txn, EntityKind::Project, ids[k], "sort", Json(slots[k])));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

Status reorder_today(Store& store, IdList ids) {
  if (ids.size() < 2) return {};
  auto txn = BRINDO_TRY(begin_txn(store, "Reorder Today", TxnKind::Do));
  // Three ids get 1, 2 and 3 whatever they held before; tasks not listed keep their today_sort. An
  // id given twice ends with its later number.
  for (std::size_t k = 0; k < ids.size(); ++k)
    BRINDO_TRY(set_field(txn, EntityKind::Task, ids[k], "today_sort",
                         Json(static_cast<std::int64_t>(k + 1))));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

}  // namespace brindo
