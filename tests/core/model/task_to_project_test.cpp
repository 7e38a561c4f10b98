/*
 * Checks that a task with steps can be turned into a project. Fixture helpers build the task, its
 * contexts and its steps in the test store, then task_to_project runs, and the new rows, the
 * change log, the undo label and the transaction count are compared. The conversion has to be a
 * single transaction, because one undo must reverse it as a whole. Further cases cover the source
 * of the project's area and refused tasks.
 */
#include "core/model/task_to_project.h"

#include <gtest/gtest.h>

#include "conversion_fixture.h"
#include "core/store/undo.h"

namespace brindo {
namespace {

using testing::ConversionTest;
using testing::ok;
using testing::Rows;

class TaskToProjectTest : public ConversionTest {
 protected:
  std::string area(const char* title) { return make(EntityKind::Area, {{"title", title}}); }
  Json project_field(const std::string& id, const char* name) {
    return field(EntityKind::Project, id, name);
  }
};

TEST_F(TaskToProjectTest, StepsBecomeTasksOfTheNewProject) {
  const auto c1 = make(EntityKind::Context, {{"name", "@home"}});
  const auto c2 = make(EntityKind::Context, {{"name", "@phone"}});
  // These values meet different fates: notes and due go to the project, list and important are not
  // passed on, and created_at later stands in for a missing completion time.
  const auto t = task({{"title", "Plan party"},
                       {"notes", "Theme: hats"},
                       {"list", "someday"},
                       {"due", "2026-04-01"},
                       {"important", 1},
                       {"created_at", "2026-01-02T03:04:05Z"}});
  tag(t, c1);
  tag(t, c2);
  // Deleted before the conversion starts, so this step must not become a task. Its sort of 0.5
  // would put it first if it did.
  const auto gone = step(t, "Old idea", 0.5);
  set(EntityKind::Step, gone, "deleted", 1);
  const auto s1 = step(t, "Book hall", 1);
  const auto s2 = step(t, "Invite", 2, true);
  set(EntityKind::Step, s2, "done_at", "2026-03-01T10:00:00Z");
  const auto s3 = step(t, "Cake", 3, true);
  const auto after_setup = last_change();

  const auto p = ok(task_to_project(db(), t));
  EXPECT_EQ(last_label(), "Make \"Plan party\" a project");
  // The setup makes 11 writes of one transaction apiece: two contexts, one task, two tags, four
  // steps and two set calls. The conversion may add just one.
  EXPECT_EQ(txn_count(), 11 + 1);
  EXPECT_EQ(project_field(p, "title"), "Plan party");
  EXPECT_EQ(project_field(p, "notes"), "Theme: hats");
  EXPECT_EQ(project_field(p, "status"), "active");
  EXPECT_EQ(project_field(p, "due"), "2026-04-01");
  EXPECT_EQ(project_field(p, "area_id"), nullptr);
  // 1772694489 is 2026-03-05T07:08:09Z in Unix seconds, the store's fixed time, so a new project
  // sorts by the moment of its conversion.
  EXPECT_DOUBLE_EQ(project_field(p, "sort").get<double>(), 1772694489.0);

  const Rows tasks = tasks_in(p);
  ASSERT_EQ(tasks.size(), 3u);
  struct Want {
    const char* title;
    const char* status;
    Json completed_at;
  };
  // Invite keeps its own done_at. Cake is done without one, so it gets the created_at of the
  // converted task.
  const Want want[] = {{"Book hall", "open", nullptr},
                       {"Invite", "done", "2026-03-01T10:00:00Z"},
                       {"Cake", "done", "2026-01-02T03:04:05Z"}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(want[i].title);
    const auto& id = tasks[i];
    EXPECT_EQ(field(EntityKind::Task, id, "title"), want[i].title);
    EXPECT_EQ(field(EntityKind::Task, id, "list"), "next");
    EXPECT_EQ(field(EntityKind::Task, id, "sort"), static_cast<double>(i + 1));
    EXPECT_EQ(field(EntityKind::Task, id, "status"), want[i].status);
    EXPECT_EQ(field(EntityKind::Task, id, "completed_at"), want[i].completed_at);
    EXPECT_EQ(field(EntityKind::Task, id, "due"), nullptr);
    EXPECT_EQ(field(EntityKind::Task, id, "important"), 0);
    EXPECT_EQ(contexts_of(id), (Rows{std::min(c1, c2), std::max(c1, c2)}));
  }
  EXPECT_FALSE(is_live(EntityKind::Task, t));
  for (const auto& s : {s1, s2, s3}) EXPECT_FALSE(is_live(EntityKind::Step, s));
  EXPECT_EQ(
      db().conn
          .query_value<std::int64_t>(
              "SELECT COUNT(*) FROM changes WHERE seq > ?1 AND entity_id = ?2", {after_setup, gone})
          .value(),
      0);
  EXPECT_EQ(db().conn
                .query_value<std::int64_t>(
                    "SELECT COUNT(*) FROM task_contexts WHERE task_id = ?1 AND deleted = 0", {p})
                .value(),
            0);

  // One Undo brings the task and its steps back and takes the project and its tasks away.
  ok(undo_last(db()));
  EXPECT_TRUE(is_live(EntityKind::Task, t));
  EXPECT_EQ(steps_of(t),
            (Rows{"Book hall 1.0 0 -", "Invite 2.0 1 2026-03-01T10:00:00Z", "Cake 3.0 1 -"}));
  EXPECT_FALSE(is_live(EntityKind::Project, p));
  for (const auto& id : tasks) {
    EXPECT_FALSE(is_live(EntityKind::Task, id));
    EXPECT_EQ(contexts_of(id), Rows{});
  }
}

TEST_F(TaskToProjectTest, TheProjectTakesTheOwnAreaElseTheProjectsArea) {
  const auto own = area("Own");
  const auto inherited = area("Inherited");
  // Deleting sets a flag and leaves the row, so this project can still pass on its area. The
  // orphan below names a project with no row and is refused.
  const auto parent = project({{"title", "Parent"}, {"area_id", inherited}});
  set(EntityKind::Project, parent, "deleted", 1);
  struct Case {
    FieldValues fields;
    Json area;
  };
  const Case cases[] = {
      {{{"title", "a"}, {"area_id", own}, {"project_id", parent}}, own},
      {{{"title", "b"}, {"project_id", parent}}, inherited},
      {{{"title", "c"}}, nullptr},
  };
  for (const auto& c : cases) {
    const auto p = ok(task_to_project(db(), task(c.fields)));
    EXPECT_EQ(project_field(p, "area_id"), c.area);
    EXPECT_TRUE(tasks_in(p).empty());
  }
  // A task without an area whose project has no row cannot be converted.
  const auto orphan = task({{"title", "d"}, {"project_id", "gone"}});
  expect_refused([&] { return task_to_project(db(), orphan); }, "Query returned no rows");
}

TEST_F(TaskToProjectTest, LongTitlesAreCutInTheLabelOnly) {
  // 60 characters are cut to 40 plus three dots for the label, while the project stores all 60.
  const std::string title(60, 'y');
  const auto p = ok(task_to_project(db(), task({{"title", title}})));
  EXPECT_EQ(project_field(p, "title"), title);
  EXPECT_EQ(last_label(), "Make \"" + std::string(40, 'y') + "...\" a project");
}

TEST_F(TaskToProjectTest, MissingOrDeletedTasksFailAndWriteNothing) {
  const auto deleted = task({{"title", "x"}});
  set(EntityKind::Task, deleted, "deleted", 1);
  // A deleted task gives the same message as an unknown id: the lookup of the task skips deleted
  // rows, unlike the lookup of its project's area.
  for (const auto& id : {std::string("nope"), deleted}) {
    expect_refused([&] { return task_to_project(db(), id); }, "Query returned no rows");
  }
}

}  // namespace
}  // namespace brindo
