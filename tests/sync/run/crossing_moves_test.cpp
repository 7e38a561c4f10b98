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
  // New tasks of Garden with two steps each, made on Alice's first device, on every device.
  std::vector<CrossingTask> garden_tasks(int count) {
    std::vector<CrossingTask> made;
    for (int i = 1; i <= count; ++i) {
      const std::string n = std::to_string(i);
      const std::string tail = std::string(12 - n.size(), '0') + n;
      const CrossingTask t{"bbbbbbbb-0000-4000-8001-" + tail, "cccccccc-0000-4000-8001-" + tail,
                           "cccccccc-0000-4000-8002-" + tail};
      later(a1, EntityKind::Task, t.task, {{"title", "Dig beds"}, {"project_id", kProject}});
      later(a1, EntityKind::Step, t.step, {{"task_id", t.task}, {"title", "Buy spade"}});
      later(a1, EntityKind::Step, t.other_step, {{"task_id", t.task}, {"title", "Buy seeds"}});
      made.push_back(t);
    }
    settle();
    return made;
  }

  // Runs `round` once for each edit by `by`, each on a task of its own.
  void for_each_edit(const std::string& by,
                     const std::function<void(const CrossingEdit&, const CrossingTask&)>& round) {
    const std::vector<CrossingEdit> edits = crossing_edits(by);
    const std::vector<CrossingTask> tasks = garden_tasks(static_cast<int>(edits.size()));
    for (std::size_t i = 0; i < edits.size(); ++i) {
      SCOPED_TRACE(edits[i].name);
      round(edits[i], tasks[i]);
    }
  }

  // Alice's first device takes the task to her private project and does not sync; Carol edits
  // it; both sync, in the given order, and then everyone; Alice puts the task back.
  void edit_crossing_out_and_back(bool owner_first) {
    for_each_edit("by Carol", [&](const CrossingEdit& edit, const CrossingTask& t) {
      later(a1, EntityKind::Task, t.task, {{"project_id", kOtherProject}});
      tick(c1);
      edit.make(c1, t);
      settle(owner_first ? std::vector<Device*>{&a1, &c1} : std::vector<Device*>{&c1, &a1});
      settle();
      later(a1, EntityKind::Task, t.task, {{"project_id", kProject}});
      settle();
      expect_task(t.task, kProject, {&a1, &a2, &b1, &c1}, {}, "back in Garden");
      expect_edit_kept(everyone(), t, edit, "back in Garden");
    });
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
};

// Alice edits the task and syncs; Carol, who has not pulled that, moves it from Garden to Shed,
// and later back. Bob holds it all along.
TEST_F(CrossingMovesTest, AnEditCrossingAMoveBetweenSharedProjectsIsKept) {
  for_each_edit("by Alice", [&](const CrossingEdit& edit, const CrossingTask& t) {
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
  });
}

TEST_F(CrossingMovesTest, AnEditCrossingAMoveOutAndBackIsKeptWhenTheOwnerSyncsFirst) {
  edit_crossing_out_and_back(true);
}

TEST_F(CrossingMovesTest, AnEditCrossingAMoveOutAndBackIsKeptWhenTheMemberSyncsFirst) {
  edit_crossing_out_and_back(false);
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
  const std::vector<CrossingTask> tasks = garden_tasks(2);
  for (const auto& [r, t] : {std::pair(Round{"Bob, before the move", &b1, true}, tasks[0]),
                             std::pair(Round{"Carol, crossing the move", &c1, false}, tasks[1])}) {
    SCOPED_TRACE(r.what);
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
