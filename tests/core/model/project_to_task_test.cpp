/*
 * Checks project_into, which turns a project into one new task inside another project and returns
 * that task's id. The project's open and finished tasks become steps, their details are gathered
 * in the new task's notes, and the converted rows and the project are marked deleted. Open
 * repeating tasks can't become steps and move to the target project as they are. The tests read
 * all of this back by id, then check that one undo reverses it.
 */
#include "core/model/project_to_task.h"

#include <gtest/gtest.h>

#include "conversion_fixture.h"
#include "core/store/undo.h"

namespace brindo {
namespace {

using testing::ConversionTest;
using testing::ok;
using testing::Rows;

class ProjectIntoTest : public ConversionTest {
 protected:
  // The existing task at sort 4 gives the target a last place, so a converted project should land
  // at 5.
  void SetUp() override {
    target_ = project({{"title", "Summer"}});
    task({{"title", "Existing"}, {"project_id", target_}, {"sort", 4}});
  }
  // Takes the fields by value because it adds the project to them before creating the task.
  std::string task_in(const std::string& p, FieldValues fields) {
    fields.emplace_back("project_id", p);
    return task(fields);
  }
  Json task_field(const std::string& id, const char* name) {
    return field(EntityKind::Task, id, name);
  }
  std::string target_;
};

TEST_F(ProjectIntoTest, TasksBecomeStepsAndTheirDetailsANotesBlock) {
  const auto p = project({{"title", "Party"},
                          {"notes", "Plan\n"},
                          {"due", "2024-06-01"},
                          {"area_id", "some-area"},
                          {"created_at", "2024-01-01T00:00:00Z"}});
  const auto book = task_in(p, {{"title", "Book hall"},
                                {"sort", 1},
                                {"due", "2024-05-01"},
                                {"notes", " Ask for the big room "}});
  step(book, "compare prices", 1, true);
  step(book, "pay deposit", 2);
  const auto invite = task_in(p, {{"title", "Invite"}, {"sort", 2}});

  const auto id = ok(project_into(db(), p, target_));
  EXPECT_EQ(last_label(), "Move project \"Party\" into \"Summer\"");
  // The project's own notes come first, trimmed, then a block for each task that has details. A
  // step can't hold steps, so those of "Book hall" become checkbox lines. "Invite" has nothing to
  // add and gets no block.
  EXPECT_EQ(task_field(id, "notes"),
            "Plan\n\nBook hall:\nwas due 2024-05-01\nAsk for the big room\n"
            "[x] compare prices\n[ ] pay deposit");
  EXPECT_EQ(task_field(id, "title"), "Party");
  EXPECT_EQ(task_field(id, "list"), "next");
  EXPECT_EQ(task_field(id, "project_id"), target_);
  EXPECT_EQ(task_field(id, "sort"), 5.0);
  EXPECT_EQ(task_field(id, "created_at"), "2024-01-01T00:00:00Z");
  EXPECT_EQ(task_field(id, "due"), "2024-06-01");
  // The title, due day and creation time carry over, but the project's area does not.
  EXPECT_EQ(task_field(id, "area_id"), nullptr);
  EXPECT_EQ(steps_of(id), (Rows{"Book hall 1.0 0 -", "Invite 2.0 0 -"}));
  EXPECT_FALSE(is_live(EntityKind::Task, book));
  EXPECT_FALSE(is_live(EntityKind::Task, invite));
  EXPECT_FALSE(is_live(EntityKind::Project, p));

  // One Undo brings the project and its tasks back and removes the new task and its steps.
  ok(undo_last(db()));
  EXPECT_TRUE(is_live(EntityKind::Project, p));
  EXPECT_EQ(tasks_in(p), (Rows{book, invite}));
  EXPECT_FALSE(is_live(EntityKind::Task, id));
  // The new task and its steps were made in the same transaction as the deletions, so a single
  // undo removes them as well.
  EXPECT_EQ(steps_of(id), Rows{});
}

TEST_F(ProjectIntoTest, DoneWaitingRepeatingAndDroppedTasks) {
  const auto p = project({{"title", "Chores"}, {"notes", "  "}});
  const auto done = task_in(p, {{"title", "Sweep"},
                                {"sort", 1},
                                {"status", "done"},
                                {"completed_at", "2024-02-02T10:00:00Z"}});
  const auto waiting = task_in(p, {{"title", "Fix tap"},
                                   {"sort", 2},
                                   {"list", "waiting"},
                                   {"waiting_for", "Bob"},
                                   {"notes", "call first"}});
  const auto repeats = task_in(p, {{"title", "Bins"}, {"sort", 3}, {"recurrence", "{}"}});
  const auto repeated_done =
      task_in(p, {{"title", "Dust"}, {"sort", 4}, {"recurrence", "{}"}, {"status", "done"}});
  const auto dropped = task_in(p, {{"title", "Wax"}, {"sort", 5}, {"status", "dropped"}});

  const auto id = ok(project_into(db(), p, target_));
  // Open tasks come before finished ones, so "Fix tap" at sort 2 precedes "Sweep" at 1. A waiting
  // task names the person in its step, though its notes heading keeps the bare title. "Dust"
  // repeats but is finished, so it can be a step; it has no completion time and shows a dash.
  EXPECT_EQ(steps_of(id), (Rows{"Fix tap (waiting on Bob) 1.0 0 -",
                                "Sweep 2.0 1 2024-02-02T10:00:00Z", "Dust 3.0 1 -"}));
  EXPECT_EQ(task_field(id, "notes"), "Fix tap:\ncall first");
  EXPECT_EQ(task_field(repeats, "project_id"), target_);
  // The repeating task changes project but keeps its sort value.
  EXPECT_EQ(task_field(repeats, "sort"), 3.0);
  EXPECT_TRUE(is_live(EntityKind::Task, repeats));
  EXPECT_FALSE(is_live(EntityKind::Task, repeated_done));
  EXPECT_FALSE(is_live(EntityKind::Task, done));
  EXPECT_FALSE(is_live(EntityKind::Task, waiting));
  // A dropped task is neither converted nor deleted: it stays live and still points at the old
  // project.
  EXPECT_TRUE(is_live(EntityKind::Task, dropped));
  EXPECT_EQ(task_field(dropped, "project_id"), p);

  ok(undo_last(db()));
  EXPECT_EQ(task_field(repeats, "project_id"), p);
}

// Blank notes become an empty string, and the first task in an empty target gets sort 1. The new
// task keeps the full 45-character title, since only the label is shortened.
TEST_F(ProjectIntoTest, AnEmptyProjectIntoAnEmptyTarget) {
  const auto empty_target = project({{"title", "Empty"}});
  const std::string title(45, 'p');
  const auto p = project({{"title", title}, {"notes", " \n "}});
  const auto id = ok(project_into(db(), p, empty_target));
  EXPECT_EQ(task_field(id, "title"), title);
  EXPECT_EQ(task_field(id, "notes"), "");
  EXPECT_EQ(task_field(id, "sort"), 1.0);
  EXPECT_EQ(steps_of(id), Rows{});
  EXPECT_EQ(last_label(), "Move project \"" + std::string(40, 'p') + "...\" into \"Empty\"");
}

TEST_F(ProjectIntoTest, RefusalsWriteNothing) {
  const auto p = project({{"title", "Party"}});
  const auto gone = project({{"title", "Gone"}});
  set(EntityKind::Project, gone, "deleted", 1);
  struct Case {
    std::string project, target;
    const char* message;
  };
  // Both ends must be live projects: a deleted one fails exactly like an unknown id, even when the
  // other end is fine.
  const Case cases[] = {
      {p, p, "a project can't go inside itself"},
      {p, gone, "Query returned no rows"},
      {gone, target_, "Query returned no rows"},
      {"nope", target_, "Query returned no rows"},
  };
  for (const auto& c : cases) {
    expect_refused([&] { return project_into(db(), c.project, c.target); }, c.message);
  }
}

}  // namespace
}  // namespace brindo
