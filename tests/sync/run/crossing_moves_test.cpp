// An edit that crosses a move of its task, between two shared projects or out of one and back,
// is kept: once everyone has synced, every device of every member holds the task, its fields and
// its steps alike, each field with its newest change. And a step a member deleted stays deleted
// when its task goes out and back, while a step that left with the task comes back with it.

#include <functional>

#include "core/model/complete.h"
#include "core/model/steps.h"
#include "moves_fixture.h"
#include "row_copies.h"

namespace brindo::testing {
namespace {

// A task of Garden with two steps, fresh for each round so that no round inherits another's
// outcome.
struct CrossingTask {
  std::string task, step, other_step;
};

// What a person does to the task on one device.
struct CrossingEdit {
  const char* name;
  std::function<void(Device&, const CrossingTask&)> make;
  // The task's title, its status and its first step's title once the edit won ("" for the
  // title that stands before).
  std::string title;
  std::string status;
  std::string step_title;
};

std::vector<CrossingEdit> crossing_edits(const std::string& by) {
  return {
      {"a title and a step's title",
       [by](Device& d, const CrossingTask& t) {
         d.write(EntityKind::Task, t.task, {{"title", "Dig beds " + by}});
         d.write(EntityKind::Step, t.step, {{"title", "Buy spade " + by}});
       },
       "Dig beds " + by, "open", "Buy spade " + by},
      {"a completion",
       [](Device& d, const CrossingTask& t) {
         ASSERT_OK(d.with([&](Store& s) { return complete(s, t.task); }));
       },
       "", "done", ""},
      {"a step's title",
       [by](Device& d, const CrossingTask& t) {
         d.write(EntityKind::Step, t.step, {{"title", "Spade " + by}});
       },
       "", "open", "Spade " + by},
  };
}

class CrossingMovesTest : public MovesTest {
 protected:
  // A new task of Garden with two steps, made on Alice's first device, on every device.
  CrossingTask garden_task() {
    const std::string n = std::to_string(++tasks_);
    const std::string tail = std::string(12 - n.size(), '0') + n;
    const CrossingTask t{"bbbbbbbb-0000-4000-8001-" + tail, "cccccccc-0000-4000-8001-" + tail,
                         "cccccccc-0000-4000-8002-" + tail};
    later(a1, EntityKind::Task, t.task, {{"title", "Dig beds"}, {"project_id", kProject}});
    later(a1, EntityKind::Step, t.step, {{"task_id", t.task}, {"title", "Buy spade"}});
    later(a1, EntityKind::Step, t.other_step, {{"task_id", t.task}, {"title", "Buy seeds"}});
    settle();
    return t;
  }

  // The task's copies on `devices` are equal, live, and hold what `edit` wrote.
  void expect_edit_kept(const std::vector<std::pair<std::string, Device*>>& devices,
                        const CrossingTask& t, const CrossingEdit& edit, const std::string& what) {
    expect_same_copies(devices, t.task, CopyFields::Shared, what);
    for (const auto& [name, d] : devices) {
      const std::string where = what + " on " + name;
      EXPECT_EQ(d->field(EntityKind::Task, t.task, "deleted"), 0) << where;
      EXPECT_EQ(d->field(EntityKind::Task, t.task, "title"),
                edit.title.empty() ? "Dig beds" : edit.title)
          << where;
      EXPECT_EQ(d->field(EntityKind::Task, t.task, "status"), edit.status) << where;
      EXPECT_EQ(d->field(EntityKind::Step, t.step, "title"),
                edit.step_title.empty() ? "Buy spade" : edit.step_title)
          << where;
      EXPECT_EQ(d->field(EntityKind::Step, t.other_step, "deleted"), 0) << where;
    }
  }

  std::vector<std::pair<std::string, Device*>> everyone() {
    return {{"a1", &a1}, {"a2", &a2}, {"b1", &b1}, {"c1", &c1}};
  }

 private:
  int tasks_ = 0;
};

// Alice edits the task and syncs; Carol, who has not pulled that, moves it from Garden to Shed,
// and later back. Bob holds it all along.
TEST_F(CrossingMovesTest, AnEditCrossingAMoveBetweenSharedProjectsIsKept) {
  for (const CrossingEdit& edit : crossing_edits("by Alice")) {
    SCOPED_TRACE(edit.name);
    const CrossingTask t = garden_task();
    tick(a1);
    edit.make(a1, t);
    tick(a1);
    spaced(a1);
    later(c1, EntityKind::Task, t.task, {{"project_id", kShed}});
    settle();
    expect_task(t.task, kShed, {&b1, &c1}, {&a1, &a2}, "in Shed");
    expect_edit_kept({{"b1", &b1}, {"c1", &c1}}, t, edit, "in Shed");

    later(c1, EntityKind::Task, t.task, {{"project_id", kProject}});
    settle();
    expect_task(t.task, kProject, {&a1, &a2, &b1, &c1}, {}, "back in Garden");
    expect_edit_kept(everyone(), t, edit, "back in Garden");
  }
}

// Alice's first device takes the task to her private project and does not sync; Carol edits
// it; both sync, in either order, and then everyone; Alice puts the task back.
TEST_F(CrossingMovesTest, AnEditCrossingAMoveOutAndBackIsKept) {
  for (const bool owner_first : {true, false}) {
    for (const CrossingEdit& edit : crossing_edits("by Carol")) {
      SCOPED_TRACE(std::string(edit.name) +
                   (owner_first ? ", Alice syncs first" : ", Carol syncs first"));
      const CrossingTask t = garden_task();
      later(a1, EntityKind::Task, t.task, {{"project_id", kOtherProject}});
      tick(c1);
      edit.make(c1, t);
      settle(owner_first ? std::vector<Device*>{&a1, &c1} : std::vector<Device*>{&c1, &a1});
      settle();
      later(a1, EntityKind::Task, t.task, {{"project_id", kProject}});
      settle();
      expect_task(t.task, kProject, {&a1, &a2, &b1, &c1}, {}, "back in Garden");
      expect_edit_kept(everyone(), t, edit, "back in Garden");
    }
  }
}

// A member deletes a step, after the task's move out has reached everyone or before it has
// reached the member; Alice then puts the task back. The step stays deleted everywhere, and
// the other step, which left with the task, comes back.
TEST_F(CrossingMovesTest, AStepAMemberDeletedStaysDeletedAcrossAnOutAndBack) {
  struct Round {
    const char* what;
    Device* member;
    bool before_move;  // deleted and synced before the task leaves
  };
  for (const Round& r :
       {Round{"Bob, before the move", &b1, true}, Round{"Carol, crossing the move", &c1, false}}) {
    SCOPED_TRACE(r.what);
    const CrossingTask t = garden_task();
    const auto delete_the_step = [&] {
      tick(*r.member);
      ASSERT_OK(r.member->with([&](Store& s) { return delete_step(s, t.step); }));
    };
    if (r.before_move) {
      delete_the_step();
      settle();
    }
    later(a1, EntityKind::Task, t.task, {{"project_id", kOtherProject}});
    tick(a1);
    spaced(a1);
    if (!r.before_move) delete_the_step();
    settle();
    later(a1, EntityKind::Task, t.task, {{"project_id", kProject}});
    settle();
    expect_task(t.task, kProject, {&a1, &a2, &b1, &c1}, {}, "back in Garden");
    expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, t.step, "deleted", 1, "deleted step");
    expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, t.other_step, "deleted", 0, "kept step");
    expect_same_copies(everyone(), t.task, CopyFields::Shared, r.what);
  }
}

}  // namespace
}  // namespace brindo::testing
