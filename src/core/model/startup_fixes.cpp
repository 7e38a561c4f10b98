/*
 * Repairs stored tasks in two passes: one changes the list of misfiled Inbox tasks, the other
 * turns a computed order into stored sort numbers. Each pass begins its transaction before it
 * reads, collects what needs changing, writes through set_field and commits last. The second pass
 * keeps a mark in the store's meta data, so it does its work once, while the first looks for rows
 * at each run.
 */
#include "core/model/startup_fixes.h"

#include <ostream>
#include <string>
#include <vector>

#include "core/store/meta_keys.h"
#include "core/store/txn.h"

namespace brindo {

Result<std::int64_t> move_project_tasks_out_of_inbox(Store& store) {
  auto txn = BRINDO_TRY(begin_txn(store, kMoveOutOfInboxLabel, TxnKind::Do));
  // The ids are all collected before the first write, because the writes change list, a column
  // this query filters on.
  const auto ids = BRINDO_TRY(store.conn.query_column<std::string>(kMisfiledInboxTasksSql));
  if (ids.empty()) return 0;
  for (const auto& id : ids) BRINDO_TRY(set_field(txn, EntityKind::Task, id, "list", "next"));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return static_cast<std::int64_t>(ids.size());
}

Result<std::int64_t> adopt_manual_order(Store& store) {
  auto txn = BRINDO_TRY(begin_txn(store, kAdoptManualOrderLabel, TxnKind::Do));
  if (BRINDO_TRY(meta_get(store, meta_key::kManualOrder)) == "1") return 0;
  struct Row {
    std::string id;
    double sort = 0;
  };
  // A NULL sort reads as 0, which never equals a number counted from 1, so such a task always gets
  // a number written.
  const auto rows = BRINDO_TRY(store.conn.query_rows(
      "SELECT t.id, COALESCE(t.sort, 0) FROM tasks t WHERE t.deleted = 0 AND t.status = 'open' "
      "ORDER BY t.important DESC, t.due IS NULL, t.due, t.sort, t.created_at",
      {}, [](const Statement& s) -> Result<Row> {
        return Row{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<double>(1))};
      }));
  // Holds pointers into rows, so rows must stay alive and unchanged until the writes are done.
  std::vector<std::pair<const std::string*, std::int64_t>> kept;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto number = static_cast<std::int64_t>(i + 1);
    // Stored sorts 1, 5, 3 in this order compare with 1, 2, 3, so only the second task is written
    // and the result is 1.
    if (rows[i].sort != static_cast<double>(number)) kept.emplace_back(&rows[i].id, number);
  }
  for (const auto& [id, number] : kept)
    BRINDO_TRY(set_field(txn, EntityKind::Task, *id, "sort", Json(number)));
  // The mark goes in with the new order, so either both stay or neither.
  BRINDO_TRY(meta_set(store, meta_key::kManualOrder, std::string("1")));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return static_cast<std::int64_t>(kept.size());
}

void run_startup_fixes(Store& store, std::ostream& err) {
  if (auto moved = move_project_tasks_out_of_inbox(store); !moved)
    err << "moving tasks out of the Inbox: " << moved.error().full() << "\n";
  if (auto adopted = adopt_manual_order(store); !adopted)
    err << "adopting the list order: " << adopted.error().full() << "\n";
}

}  // namespace brindo
