/*
 * Exercises adding, updating, deleting and reordering the steps of a task. Each test gets one
 * task, and the step helper writes rows directly, so a test can start from whatever sorts it
 * needs. Effects are checked through the stored fields, the label of the last undo entry and the
 * changes recorded since a remembered point. Calls that should do nothing are checked by an
 * unchanged transaction count.
 */
#include "core/model/steps.h"

#include <gtest/gtest.h>

#include "model_write_fixture.h"
#include "support/result_asserts.h"
#include "support/write_race.h"

namespace brindo {
namespace {

using testing::ModelWriteTest;
using testing::ok;
using testing::Rows;
using testing::run_while_other_writes;

class StepsTest : public ModelWriteTest {
 protected:
  void SetUp() override { task_ = make(EntityKind::Task, {{"title", "Trip"}}); }
  std::string step(const std::string& title, double sort) {
    return make(EntityKind::Step, {{"task_id", task_}, {"title", title}, {"sort", sort}});
  }
  Json sort_of(const std::string& id) { return field(EntityKind::Step, id, "sort"); }
  std::string task_;
};

TEST_F(StepsTest, AddPutsTheStepLast) {
  // The title is trimmed before it is stored and before it goes into the label.
  const auto first = ok(add_step(db(), task_, "  Pack bags "));
  EXPECT_EQ(sort_of(first), 1);
  EXPECT_EQ(field(EntityKind::Step, first, "title"), "Pack bags");
  EXPECT_EQ(field(EntityKind::Step, first, "task_id"), task_);
  EXPECT_EQ(last_label(), "Add step \"Pack bags\"");

  set(EntityKind::Step, first, "sort", 2);
  step("seven and a half", 7.5);
  const auto gone = step("deleted", 20);
  set(EntityKind::Step, gone, "deleted", 1);
  // The new sort is the highest live sort plus one: 7.5 + 1 = 8.5. The deleted step's 20 must not
  // count, or this would be 21.
  const auto next = ok(add_step(db(), task_, std::string(41, 'x')));
  EXPECT_EQ(sort_of(next), 8.5);
  // A title in a label is cut after 40 characters and gets three dots; the 41 used here is one
  // over.
  EXPECT_EQ(last_label(), "Add step \"" + std::string(40, 'x') + "...\"");
}

TEST_F(StepsTest, UpdateLabelsWithTheOldTitle) {
  const auto s = step("Old", 1);
  store_.clock().set(1772700000000);  // 2026-03-05T08:40:00Z

  // Title and tick change in one call, and the rename decides the label, which quotes the title
  // from before the write.
  ok(update_step(db(), s, std::string_view(" New "), true));
  EXPECT_EQ(last_label(), "Rename step \"Old\"");
  EXPECT_EQ(field(EntityKind::Step, s, "title"), "New");
  EXPECT_EQ(field(EntityKind::Step, s, "done"), 1);
  EXPECT_EQ(field(EntityKind::Step, s, "done_at"), "2026-03-05T08:40:00Z");

  // A nullopt argument leaves its field alone, so this label is about the tick only. Unticking
  // also clears done_at.
  ok(update_step(db(), s, std::nullopt, false));
  EXPECT_EQ(last_label(), "Uncheck step \"New\"");
  EXPECT_EQ(field(EntityKind::Step, s, "done"), 0);
  EXPECT_EQ(field(EntityKind::Step, s, "done_at"), nullptr);

  store_.clock().advance(60000);
  ok(update_step(db(), s, std::nullopt, true));
  EXPECT_EQ(last_label(), "Check step \"New\"");
  EXPECT_EQ(field(EntityKind::Step, s, "done_at"), "2026-03-05T08:41:00Z");

  // Ticking a ticked step writes only a fresh done_at.
  store_.clock().advance(60000);
  const auto before = last_change();
  ok(update_step(db(), s, std::nullopt, true));
  EXPECT_EQ(changes(before),
            (Rows{"step done_at \"2026-03-05T08:41:00Z\" \"2026-03-05T08:42:00Z\""}));
}

TEST_F(StepsTest, NothingToDoLeavesNoUndoStep) {
  const auto s = step("Same", 1);
  // Counted after the step is made, so an equal count at the end means that none of the three
  // updates recorded a transaction.
  const auto txns = txn_count();
  ok(update_step(db(), s, std::nullopt, std::nullopt));
  ok(update_step(db(), s, std::nullopt, false));  // unticking an unticked step
  ok(update_step(db(), s, std::string_view("Same"), std::nullopt));
  EXPECT_EQ(txn_count(), txns);
  // Having nothing to change is a success, but an unknown id is an error.
  EXPECT_EQ(update_step(db(), "nope", std::string_view("x"), std::nullopt).error().message(),
            "step nope does not exist");
}

TEST_F(StepsTest, Delete) {
  const auto s = step("Call", 1);
  ok(delete_step(db(), s));
  EXPECT_EQ(last_label(), "Delete step \"Call\"");
  // Deleting sets a flag and keeps the row, which is why the field can still be read.
  EXPECT_EQ(field(EntityKind::Step, s, "deleted"), 1);
}

TEST_F(StepsTest, ReorderNumbersStepsInTheGivenOrder) {
  const auto a = step("a", 1), b = step("b", 2), c = step("c", 3);
  const auto before = last_change();
  // The new sort is the place in the list, counted from 1: c goes from 3 to 1, a from 1 to 2, b
  // from 2 to 3.
  ok(reorder_steps(db(), task_, {c, a, b}));
  EXPECT_EQ(last_label(), "Reorder steps");
  EXPECT_EQ(changes(before), (Rows{"step sort 3.0 1", "step sort 1.0 2", "step sort 2.0 3"}));

  // Only the sorts that differ from their new position are written.
  const auto d = step("d", 10);
  const auto mid = last_change();
  // c and a already hold 1 and 2, so only d (10 to 3) and b (3 to 4) get a change.
  ok(reorder_steps(db(), task_, {c, a, d, b}));
  EXPECT_EQ(changes(mid), (Rows{"step sort 10.0 3", "step sort 3.0 4"}));
}

// Another process adds a step while this one waits for the write lock.
TEST_F(StepsTest, AddAndReorderSeeAStepAddedMeanwhile) {
  const auto a = step("a", 1);
  // A second store on the same database file plays the other process.
  auto other = ASSERT_VALUE(open_store(store_.path(), store_.clock()));
  std::string added;
  const auto add_meanwhile = [&](Txn& txn) {
    added = ASSERT_VALUE(
        insert_row(txn, EntityKind::Step, {{"task_id", task_}, {"title", "x"}, {"sort", 2}}));
  };

  std::string mine;
  ASSERT_TRUE(run_while_other_writes(
      db(), other,
      [&](Store& store) -> Status {
        mine = BRINDO_TRY(add_step(store, task_, "mine"));
        return {};
      },
      add_meanwhile));
  // The other writer took sort 2 first, so this one gets 3. Working out the highest sort before
  // holding the write lock would have given 2 as well.
  EXPECT_EQ(sort_of(mine), 3);

  // A reorder that does not name the new step is refused instead of half applied.
  const auto refused = run_while_other_writes(
      db(), other,
      [&](Store& store) {
        // add_meanwhile runs a second time here, so four steps are live: a, mine and two named x.
        // Three ids are given, so one of the x steps is left out whichever id added holds.
        return reorder_steps(store, task_, {mine, added, a});
      },
      add_meanwhile);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().full(), "those are not this task's steps");
  // In the refused order a stood third; its sort of 1 shows that no part of that order was
  // written.
  EXPECT_EQ(sort_of(a), 1);
}

TEST_F(StepsTest, ReorderRefusesOtherLists) {
  const auto a = step("a", 1), b = step("b", 2), c = step("c", 3);
  const auto other_task = make(EntityKind::Task, {{"title", "Other"}});
  const auto foreign = make(EntityKind::Step, {{"task_id", other_task}, {"title", "x"}});
  const auto gone = step("gone", 4);
  set(EntityKind::Step, gone, "deleted", 1);
  const auto txns = txn_count();
  // In turn: c is missing, c is given twice, a step of another task stands in for c, and a deleted
  // step stands in for c.
  const std::vector<std::string> bad[] = {{a, b}, {a, b, c, c}, {a, b, foreign}, {a, b, gone}};
  for (const auto& ids : bad)
    EXPECT_EQ(reorder_steps(db(), task_, ids).error().message(), "those are not this task's steps");
  EXPECT_EQ(txn_count(), txns);
}

TEST_F(StepsTest, ReorderInThePresentOrderWritesNothing) {
  const auto a = step("a", 5), b = step("b", 9);
  const auto empty_task = make(EntityKind::Task, {{"title", "Empty"}});
  const auto txns = txn_count();
  // The sorts 5 and 9 are not renumbered to 1 and 2, because the steps already stand in this
  // order.
  ok(reorder_steps(db(), task_, {a, b}));
  // An empty list fits a task without steps, so this succeeds instead of being refused.
  ok(reorder_steps(db(), empty_task, {}));
  EXPECT_EQ(txn_count(), txns);
  EXPECT_EQ(sort_of(a), 5);
}

TEST_F(StepsTest, ReorderWithARepeatedId) {
  const auto a = step("a", 1), b = step("b", 2), c = step("c", 3);
  // Three ids for three live steps, each of them this task's, are accepted, unlike the four ids a,
  // b, c, c in the test of refused lists. The last place of a repeated id counts: b gets 3, not 1.
  ok(reorder_steps(db(), task_, {b, a, b}));
  EXPECT_EQ(sort_of(b), 3);
  EXPECT_EQ(sort_of(a), 2);
  EXPECT_EQ(sort_of(c), 3);  // left out: keeps its sort
}

}  // namespace
}  // namespace brindo
