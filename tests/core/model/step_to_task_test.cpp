/*
 * Exercises step_to_task, which turns one step into a task of its own. A test builds a parent task
 * and its steps, converts a step, and reads the stored fields of the new task through the id the
 * call returns. Together the cases fix what comes from the parent, what stays behind, how ticked
 * steps convert, and which steps are refused.
 */
#include "core/model/step_to_task.h"

#include <gtest/gtest.h>

#include "conversion_fixture.h"
#include "core/store/undo.h"

namespace brindo {
namespace {

using testing::ConversionTest;
using testing::ok;
using testing::Rows;

class StepToTaskTest : public ConversionTest {
 protected:
  Json task_field(const std::string& id, const char* name) {
    return field(EntityKind::Task, id, name);
  }
};

TEST_F(StepToTaskTest, TheStepBecomesATaskFiledLikeItsParent) {
  const auto c1 = make(EntityKind::Context, {{"name", "@home"}});
  const auto c2 = make(EntityKind::Context, {{"name", "@phone"}});
  const auto parent = task({{"title", "Move house"},
                            {"list", "next"},
                            {"project_id", "P"},
                            {"area_id", "A"},
                            {"sort", 5},
                            {"waiting_for", "Ann"},
                            {"due", "2026-04-01"}});
  tag(parent, c1);
  tag(parent, c2);
  step(parent, "Pack books", 1);
  const auto s = step(parent, "Call the movers", 2);

  const auto id = ok(step_to_task(db(), s));
  EXPECT_EQ(last_label(), "Make step \"Call the movers\" a task");
  EXPECT_EQ(task_field(id, "title"), "Call the movers");
  EXPECT_EQ(task_field(id, "list"), "next");
  EXPECT_EQ(task_field(id, "project_id"), "P");
  EXPECT_EQ(task_field(id, "area_id"), "A");
  // The new sort is the parent's 5 plus 0.001. The expected value is written as the same sum
  // because the doubles are compared exactly.
  EXPECT_EQ(task_field(id, "sort"), 5.0 + 0.001);
  EXPECT_EQ(task_field(id, "status"), "open");
  // The parent has both a waiting_for and a due, and neither may pass to the new task.
  EXPECT_EQ(task_field(id, "waiting_for"), nullptr);
  EXPECT_EQ(task_field(id, "due"), nullptr);
  // The ids are expected in ascending order, so min and max arrange them whichever context got the
  // smaller id.
  EXPECT_EQ(contexts_of(id), (Rows{std::min(c1, c2), std::max(c1, c2)}));
  EXPECT_EQ(steps_of(parent), (Rows{"Pack books 1.0 0 -"}));

  // A single undo has to bring back everything: the task is no longer live, its contexts are gone,
  // and the step is back under its parent with sort 2.
  ok(undo_last(db()));
  EXPECT_FALSE(is_live(EntityKind::Task, id));
  EXPECT_EQ(contexts_of(id), Rows{});
  EXPECT_EQ(steps_of(parent), (Rows{"Pack books 1.0 0 -", "Call the movers 2.0 0 -"}));
}

TEST_F(StepToTaskTest, TheSortIsTheParentsPlusAThousandthEvenWithATaskBetween) {
  const auto parent = task({{"title", "p"}, {"sort", 1772694489.25}});
  // This task lies between the parent and the new one, at .2505 against .251. The offset is fixed
  // and is not fitted to the neighbours.
  task({{"title", "between"}, {"sort", 1772694489.2505}});
  const auto id = ok(step_to_task(db(), step(parent, "s", 1)));
  EXPECT_EQ(task_field(id, "sort").get<double>(), 1772694489.25 + 0.001);
}

TEST_F(StepToTaskTest, TheListFollowsTheParent) {
  struct Case {
    FieldValues parent;
    const char* list;
  };
  // Only inbox together with a project changes, to next. An inbox parent without a project gives
  // inbox, and the other lists tried here are copied.
  const Case cases[] = {
      {{{"list", "inbox"}, {"project_id", "P"}}, "next"},
      {{{"list", "inbox"}}, "inbox"},
      {{{"list", "waiting"}, {"project_id", "P"}}, "waiting"},
      {{{"list", "someday"}}, "someday"},
      {{{"list", "reminders"}}, "reminders"},
      // A list only a newer version knows (come through sync) passes on as it is.
      {{{"list", "later"}, {"project_id", "P"}}, "later"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    const auto id = ok(step_to_task(db(), step(task(c.parent), "s", 1)));
    EXPECT_EQ(task_field(id, "list"), c.list);
  }
}

TEST_F(StepToTaskTest, TickedStepsBecomeDoneTasks) {
  const auto parent = task({{"title", "p"}, {"created_at", "2025-12-31T23:00:00Z"}});
  const auto with_time = step(parent, "a", 1, true);
  set(EntityKind::Step, with_time, "done_at", "2026-03-01T08:00:00Z");
  // Ticked but never given a done_at, so its completed_at falls back on the parent's created_at.
  const auto without = step(parent, "b", 2, true);
  const auto a = ok(step_to_task(db(), with_time));
  const auto b = ok(step_to_task(db(), without));
  EXPECT_EQ(task_field(a, "status"), "done");
  EXPECT_EQ(task_field(a, "completed_at"), "2026-03-01T08:00:00Z");
  EXPECT_EQ(task_field(b, "status"), "done");
  EXPECT_EQ(task_field(b, "completed_at"), "2025-12-31T23:00:00Z");
}

TEST_F(StepToTaskTest, AStepOfADeletedTaskStillBecomesATask) {
  const auto parent = task({{"title", "p"}, {"list", "someday"}});
  const auto s = step(parent, "keep me", 1);
  set(EntityKind::Task, parent, "deleted", 1);
  // The parent row is only flagged as deleted, so its list can still be read, and the new task
  // does not take over the flag.
  const auto id = ok(step_to_task(db(), s));
  EXPECT_EQ(task_field(id, "list"), "someday");
  EXPECT_TRUE(is_live(EntityKind::Task, id));
}

TEST_F(StepToTaskTest, MissingOrDeletedStepsFailAndWriteNothing) {
  const auto parent = task({{"title", "p"}});
  const auto deleted = step(parent, "x", 1);
  set(EntityKind::Step, deleted, "deleted", 1);
  // This step is live, but its task_id matches no task, so here it is the parent that cannot be
  // found.
  const auto orphan = step("no-such-task", "y", 1);
  for (const auto& id : {std::string("nope"), deleted, orphan}) {
    expect_refused([&] { return step_to_task(db(), id); }, "Query returned no rows");
  }
}

}  // namespace
}  // namespace brindo
