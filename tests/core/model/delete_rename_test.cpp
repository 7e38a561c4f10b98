/*
 * Tests deleting, renaming and setting icons on items of several kinds, and what each of these
 * does to related rows. Deletes only flip the deleted flag, and the kind decides what follows: a
 * project takes its open tasks along, an area is cleared from its tasks and projects, a context
 * takes its links, and a task leaves its steps alone. The tests make rows, mark the log, run one
 * call and then check the fields, the label and the change rows written since the mark. Failing
 * calls and repeated deletes must leave the transaction count as it was.
 */
#include <gtest/gtest.h>

#include "core/model/delete_item.h"
#include "core/model/rename.h"
#include "model_write_fixture.h"

namespace brindo {
namespace {

using testing::ModelWriteTest;
using testing::ok;
using testing::Rows;

class DeleteItemTest : public ModelWriteTest {
 protected:
  std::string task(const FieldValues& fields) { return make(EntityKind::Task, fields); }
  // Gives the raw flag as Json, so tests compare with 0 or 1 rather than with a bool.
  Json deleted(EntityKind kind, const std::string& id) { return field(kind, id, "deleted"); }
};

TEST_F(DeleteItemTest, ProjectLabelCountsItsOpenTasks) {
  struct Case {
    int open;
    const char* label;
  };
  const Case cases[] = {{0, "Delete \"Trip\""},
                        {1, "Delete \"Trip\" and its task"},
                        {3, "Delete \"Trip\" and its 3 tasks"}};
  // Each round makes a new project with the same title, so the tasks of earlier rounds do not add
  // to its count.
  for (const auto& c : cases) {
    const auto project = make(EntityKind::Project, {{"title", "Trip"}});
    for (int i = 0; i < c.open; ++i) task({{"title", "t"}, {"project_id", project}});
    // A done task is present in every round and must not count: with 1 open task there are two in
    // the project, yet the label says "its task".
    task({{"title", "done"}, {"project_id", project}, {"status", "done"}});
    ok(delete_item(db(), EntityKind::Project, project));
    EXPECT_EQ(last_label(), c.label);
  }
}

TEST_F(DeleteItemTest, ProjectTakesItsOpenTasksAlongInOneTransaction) {
  const auto project = make(EntityKind::Project, {{"title", "Trip"}});
  const auto open = task({{"title", "Book"}, {"project_id", project}});
  const auto done = task({{"title", "Pack"}, {"project_id", project}, {"status", "done"}});
  const auto dropped = task({{"title", "Visa"}, {"project_id", project}, {"status", "dropped"}});
  const auto other = task({{"title", "Other"}});
  const auto txns_before = txn_count();
  const auto before = last_change();

  ok(delete_item(db(), EntityKind::Project, project));
  EXPECT_EQ(txn_count(), txns_before + 1);
  // The log has the task before its project, and nothing for the done, dropped or unrelated tasks.
  EXPECT_EQ(changes(before), (Rows{"task deleted 0 1", "project deleted 0 1"}));
  EXPECT_EQ(deleted(EntityKind::Task, open), 1);
  for (const auto& kept : {done, dropped, other}) EXPECT_EQ(deleted(EntityKind::Task, kept), 0);
  // The done task keeps its link to the project even though that project is now deleted.
  EXPECT_EQ(field(EntityKind::Task, done, "project_id"), project);
}

TEST_F(DeleteItemTest, AreaLetsGoOfItsTasksAndProjects) {
  const auto area = make(EntityKind::Area, {{"title", "Home"}});
  const auto project = make(EntityKind::Project, {{"title", "Roof"}, {"area_id", area}});
  // A finished project is cleared from the area just like an active one; status plays no part
  // here, unlike when a project is deleted.
  const auto done_project =
      make(EntityKind::Project, {{"title", "Old"}, {"area_id", area}, {"status", "done"}});
  const auto open = task({{"title", "Sweep"}, {"area_id", area}});
  const auto done = task({{"title", "Mop"}, {"area_id", area}, {"status", "done"}});
  // Belongs to the area only through its project and has no area_id of its own, so there is
  // nothing to clear and it is not among the five changes below.
  const auto in_project = task({{"title", "Tiles"}, {"project_id", project}});
  const auto gone = task({{"title", "Gone"}, {"area_id", area}});
  set(EntityKind::Task, gone, "deleted", 1);
  const auto before = last_change();

  ok(delete_item(db(), EntityKind::Area, area));
  EXPECT_EQ(last_label(), "Delete \"Home\"");
  EXPECT_EQ(changes(before).size(), 5u);  // two tasks, two projects, the area
  for (const auto& id : {open, done}) {
    EXPECT_EQ(field(EntityKind::Task, id, "area_id"), nullptr);
    EXPECT_EQ(deleted(EntityKind::Task, id), 0);
  }
  for (const auto& id : {project, done_project}) {
    EXPECT_EQ(field(EntityKind::Project, id, "area_id"), nullptr);
    EXPECT_EQ(deleted(EntityKind::Project, id), 0);
  }
  EXPECT_EQ(deleted(EntityKind::Task, in_project), 0);
  EXPECT_EQ(field(EntityKind::Task, gone, "area_id"), area);  // deleted rows are left alone
  EXPECT_EQ(deleted(EntityKind::Area, area), 1);
}

// Two links and the context itself make three change rows, links first. Losing a context does not
// move a task: one stays in next, the other in waiting.
TEST_F(DeleteItemTest, ContextDeletesItsLinksOnly) {
  const auto context = make(EntityKind::Context, {{"name", "@phone"}});
  const auto a = task({{"title", "A"}, {"list", "next"}});
  const auto b = task({{"title", "B"}, {"list", "waiting"}});
  make_with_id(EntityKind::TaskContext, a + ":" + context,
               {{"task_id", a}, {"context_id", context}});
  make_with_id(EntityKind::TaskContext, b + ":" + context,
               {{"task_id", b}, {"context_id", context}});
  const auto before = last_change();

  ok(delete_item(db(), EntityKind::Context, context));
  EXPECT_EQ(last_label(), "Delete \"@phone\"");
  EXPECT_EQ(changes(before),
            (Rows{"task_context deleted 0 1", "task_context deleted 0 1", "context deleted 0 1"}));
  EXPECT_EQ(field(EntityKind::Task, a, "list"), "next");
  EXPECT_EQ(field(EntityKind::Task, b, "list"), "waiting");
}

// The step stays live under its deleted task, so the log holds a single row.
TEST_F(DeleteItemTest, TaskLeavesWhatHangsOnIt) {
  const auto t = task({{"title", "Paint"}});
  const auto step = make(EntityKind::Step, {{"task_id", t}, {"title", "Buy paint"}});
  const auto before = last_change();
  ok(delete_task(db(), t));
  EXPECT_EQ(last_label(), "Delete \"Paint\"");
  EXPECT_EQ(changes(before), (Rows{"task deleted 0 1"}));
  EXPECT_EQ(deleted(EntityKind::Step, step), 0);
}

// Only the first delete writes. The later ones find the area already deleted, succeed and add no
// transaction, so there is no empty step to undo.
TEST_F(DeleteItemTest, DeletingAgainWritesNothing) {
  const auto area = make(EntityKind::Area, {{"title", "Work"}});
  ok(delete_item(db(), EntityKind::Area, area));
  const auto txns = txn_count();
  ok(delete_item(db(), EntityKind::Area, area));
  ok(delete_item(db(), EntityKind::Area, area));
  EXPECT_EQ(txn_count(), txns);
}

// The link kind fails on its missing title field, although the row "a:b" does not exist either, so
// the field is looked at before the row. No rows are made in this test, so the final 0 shows that
// none of the three failures left a transaction.
TEST_F(DeleteItemTest, Failures) {
  EXPECT_EQ(delete_task(db(), "nope").error().message(), "task nope does not exist");
  EXPECT_EQ(delete_item(db(), EntityKind::Project, "nope").error().message(),
            "project nope does not exist");
  EXPECT_EQ(delete_item(db(), EntityKind::TaskContext, "a:b").error().message(),
            "task_context has no field title");
  EXPECT_EQ(txn_count(), 0);
}

using RenameTest = ModelWriteTest;

// The label is built from the name before the write: the second rename, which empties the title,
// is labelled "New name". Text of nothing but white space is accepted and stored as an empty
// title. For a context the same call writes the name field instead of the title.
TEST_F(RenameTest, TrimsAndLabelsWithTheOldName) {
  const auto project = make(EntityKind::Project, {{"title", "Old name"}});
  ok(rename(db(), EntityKind::Project, project, "  New name \n"));
  EXPECT_EQ(field(EntityKind::Project, project, "title"), "New name");
  EXPECT_EQ(last_label(), "Rename \"Old name\"");

  ok(rename(db(), EntityKind::Project, project, " \t "));
  EXPECT_EQ(field(EntityKind::Project, project, "title"), "");
  EXPECT_EQ(last_label(), "Rename \"New name\"");

  const auto context = make(EntityKind::Context, {{"name", "@desk"}});
  ok(rename(db(), EntityKind::Context, context, "@office"));
  EXPECT_EQ(field(EntityKind::Context, context, "name"), "@office");
  EXPECT_EQ(last_label(), "Rename \"@desk\"");

  const auto step = make(EntityKind::Step, {{"title", std::string(50, 's')}});
  ok(rename(db(), EntityKind::Step, step, "short"));
  // The old title of 50 characters is cut to 40 and gets three dots.
  EXPECT_EQ(last_label(), "Rename \"" + std::string(40, 's') + "...\"");
}

TEST_F(RenameTest, MissingRowIsRolledBack) {
  EXPECT_EQ(rename(db(), EntityKind::Task, "nope", "x").error().message(),
            "task nope does not exist");
  EXPECT_EQ(txn_count(), 0);
}

// Blank text and nullopt both end as null in the icon field, not as an empty text as with a title.
TEST_F(RenameTest, IconIsTrimmedOrCleared) {
  const auto area = make(EntityKind::Area, {{"title", "Health"}});
  ok(set_icon(db(), EntityKind::Area, area, " heart "));
  EXPECT_EQ(field(EntityKind::Area, area, "icon"), "heart");
  EXPECT_EQ(last_label(), "Icon of \"Health\"");
  ok(set_icon(db(), EntityKind::Area, area, "   "));
  EXPECT_EQ(field(EntityKind::Area, area, "icon"), nullptr);
  ok(set_icon(db(), EntityKind::Area, area, "leaf"));
  ok(set_icon(db(), EntityKind::Area, area, std::nullopt));
  EXPECT_EQ(field(EntityKind::Area, area, "icon"), nullptr);

  const auto context = make(EntityKind::Context, {{"name", "@gym"}});
  ok(set_icon(db(), EntityKind::Context, context, "dumbbell"));
  EXPECT_EQ(last_label(), "Icon of \"@gym\"");
}

// A task is refused because its kind has no icon field, though the row exists. A missing area
// fails only when there is an icon to set; clearing it succeeds without writing.
TEST_F(RenameTest, IconFailures) {
  const auto task = make(EntityKind::Task, {{"title", "T"}});
  const auto txns = txn_count();
  EXPECT_EQ(set_icon(db(), EntityKind::Task, task, "x").error().message(),
            "task has no field icon");
  EXPECT_EQ(set_icon(db(), EntityKind::Area, "nope", "x").error().message(),
            "area nope does not exist");
  ok(set_icon(db(), EntityKind::Area, "nope", std::nullopt));  // null on a missing row: nothing
  EXPECT_EQ(txn_count(), txns);
}

}  // namespace
}  // namespace brindo
