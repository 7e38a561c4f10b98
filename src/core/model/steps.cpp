/*
 * Changes and reads the steps of a task, ordered by a numeric sort. Renaming, ticking and deleting
 * share run_step_txn, which takes a label reader and a writer as callbacks; adding and reordering
 * drive their transactions themselves. The reads that a change depends on, such as the old title,
 * the highest sort or the present order, are made after the transaction begins. Deletion only sets
 * a flag, so the queries on steps here filter on deleted = 0.
 */
#include "core/model/steps.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "core/base/text.h"
#include "core/model/undo_label.h"
#include "core/store/txn.h"

namespace brindo {
namespace {

struct StepOrder {
  std::string id;
  double sort = 0;
};

Result<std::vector<StepOrder>> live_steps_in_order(Store& store, std::string_view task_id) {
  auto stmt = BRINDO_TRY(store.conn.prepare_cached(
      "SELECT id, sort FROM steps WHERE task_id = ?1 AND deleted = 0 ORDER BY sort, created_at"));
  return query_rows(*stmt, {task_id}, [](const Statement& s) -> Result<StepOrder> {
    return StepOrder{BRINDO_TRY(s.get<std::string>(0)), BRINDO_TRY(s.get<double>(1))};
  });
}

// One do transaction: begins it, names it with what `read_label` reads under the write lock,
// runs `write` in it and commits.
Status run_step_txn(Store& store, const std::function<Result<std::string>()>& read_label,
                    const std::function<Status(Txn&)>& write) {
  // The label must be read before write runs: after a rename the title column would already hold
  // the new text, and the undo label would quote that instead of the old one. An error from either
  // callback returns before commit_txn.
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  txn.relabel(BRINDO_TRY(read_label()));
  BRINDO_TRY(write(txn));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

}  // namespace

Result<std::string> step_task_id(Connection& conn, std::string_view step_id) {
  auto statement =
      BRINDO_TRY(conn.prepare_cached("SELECT task_id FROM steps WHERE id = ?1 AND deleted = 0"));
  return query_row(*statement, {step_id}, [](const Statement& s) { return s.get<std::string>(0); });
}

// MAX over no rows is NULL, which COALESCE turns into 0, so the query gives a number even for a
// task without steps.
Result<double> max_step_sort(Connection& conn, std::string_view task_id) {
  auto stmt = BRINDO_TRY(conn.prepare_cached(
      "SELECT COALESCE(MAX(sort), 0) FROM steps WHERE task_id = ?1 AND deleted = 0"));
  return query_row(*stmt, {task_id}, [](const Statement& s) { return s.get<double>(0); });
}

Result<std::string> add_step(Store& store, std::string_view task_id, std::string_view title) {
  auto txn = BRINDO_TRY(begin_txn(store, "", TxnKind::Do));
  // Live sorts 1, 2 and 5 give 6. Gaps are not filled, but a deleted last step does free its
  // number: with 1, 2, 3 and the third deleted, the next step gets 3 again.
  const double sort = BRINDO_TRY(max_step_sort(store.conn, task_id)) + 1;
  txn.relabel(quoted_label("Add step", title));
  std::string id = BRINDO_TRY(insert_row(txn, EntityKind::Step,
                                         {{"task_id", std::string(task_id)},
                                          {"title", std::string(trim_white_space(title))},
                                          {"sort", sort}}));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return id;
}

Status update_step(Store& store, std::string_view step_id, std::optional<std::string_view> title,
                   std::optional<bool> done) {
  if (!title && !done) return {};
  // Reading *done is valid here because the return above has ruled out the case where both are
  // absent. When both are given the rename decides the label, though both changes are written.
  const char* words = title ? "Rename step" : *done ? "Check step" : "Uncheck step";
  const auto label = [&]() -> Result<std::string> {
    return quoted_label(words,
                        BRINDO_TRY(read_text_field(store, EntityKind::Step, step_id, "title")));
  };
  return run_step_txn(store, label, [&](Txn& txn) -> Status {
    if (title) {
      BRINDO_TRY(set_field(txn, EntityKind::Step, step_id, "title",
                           std::string(trim_white_space(*title))));
    }
    if (done) {
      BRINDO_TRY(set_field(txn, EntityKind::Step, step_id, "done", *done));
      // done and done_at change together, so an unticked step keeps no old completion time.
      // Ticking a step that is already done replaces its time with the present one.
      const Json done_at = *done ? Json(store.now_rfc3339()) : Json(nullptr);
      BRINDO_TRY(set_field(txn, EntityKind::Step, step_id, "done_at", done_at));
    }
    return {};
  });
}

Status delete_step(Store& store, std::string_view step_id) {
  const auto label = [&]() -> Result<std::string> {
    return quoted_label("Delete step",
                        BRINDO_TRY(read_text_field(store, EntityKind::Step, step_id, "title")));
  };
  return run_step_txn(store, label, [&](Txn& txn) {
    // The row stays in the table, so undoing the deletion only has to set the flag back.
    return set_field(txn, EntityKind::Step, step_id, "deleted", 1);
  });
}

Status reorder_steps(Store& store, std::string_view task_id,
                     const std::vector<std::string>& step_ids) {
  auto txn = BRINDO_TRY(begin_txn(store, "Reorder steps", TxnKind::Do));
  const auto present = BRINDO_TRY(live_steps_in_order(store, task_id));
  const auto is_present = [&](const std::string& id) {
    return std::ranges::any_of(present, [&](const StepOrder& s) { return s.id == id; });
  };
  // The size test catches lists that are too short or too long, and the membership test catches
  // ids from other tasks or of deleted steps. For live steps A, B, C, the list A, B fails on size
  // and A, B, X fails on membership.
  if (step_ids.size() != present.size() || !std::ranges::all_of(step_ids, is_present))
    return fail("those are not this task's steps");
  // Compares the given ids with the id of each StepOrder, position by position. An empty list for
  // a task without steps also ends here.
  if (std::ranges::equal(step_ids, present, {}, {}, &StepOrder::id)) return {};

  // Incremented before use, so numbering starts at 1: the list C, A, B gives C 1, A 2 and B 3.
  // Fractional or uneven sorts become whole numbers again.
  std::int64_t position = 0;
  for (const auto& id : step_ids)
    BRINDO_TRY(set_field(txn, EntityKind::Step, id, "sort", ++position));
  BRINDO_TRY(commit_txn(std::move(txn)));
  return {};
}

}  // namespace brindo
