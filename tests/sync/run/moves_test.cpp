// Rows moved into, out of and between shared projects by any device of any member: every member
// of the project a row ends in holds it live with its newest fields, every member of one it left
// stops showing it, and the last move by clock wins, whichever device made the earlier ones and
// whether that device ever syncs again. A deletion made after a move back stays.

#include <random>

#include "core/model/move_task.h"
#include "core/model/steps.h"
#include "core/store/undo.h"
#include "moves_fixture.h"

namespace brindo::testing {
namespace {

TEST_F(MovesTest, ATaskMovedFromOneSharedProjectToAnotherReachesEveryMemberOfBoth) {
  later(b1, EntityKind::Task, kShedTask, {{"project_id", kProject}});
  settle();
  expect_task(kShedTask, kProject, {&a1, &a2, &b1, &c1}, {}, "Shed to Garden");
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, kShedStep, "deleted", 0, "its step");
  expect_field({&a1, &c1}, EntityKind::Step, kShedStep, "title", "Buy oil", "its step");

  // And back the other way: Alice, who is not in "Shed", stops showing it.
  later(c1, EntityKind::Task, kShedTask, {{"project_id", kShed}});
  settle();
  expect_task(kShedTask, kShed, {&b1, &c1}, {&a1, &a2}, "Garden to Shed");
  expect_field({&b1, &c1}, EntityKind::Step, kShedStep, "deleted", 0, "its step, back");
}

TEST_F(MovesTest, ATaskMovedThroughAPrivateProjectReachesTheOtherSharedProject) {
  later(b1, EntityKind::Task, kShedTask, {{"project_id", kBobsOwn}});
  settle();
  expect_task(kShedTask, kShed, {}, {&c1}, "out of Shed");
  later(b1, EntityKind::Task, kShedTask, {{"project_id", kProject}});
  settle();
  expect_task(kShedTask, kProject, {&a1, &a2, &b1, &c1}, {}, "into Garden");
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, kShedStep, "deleted", 0, "its step");
}

TEST_F(MovesTest, AMoveOutOnOneDeviceAndBackOnAnotherReachesMembersWithoutTheFirst) {
  later(a1, EntityKind::Task, kInTask, {{"project_id", kOtherProject}});
  settle();
  expect_task(kInTask, kProject, {}, {&b1, &c1}, "moved out");
  // The first device goes into a drawer; the second brings the task back.
  later(a2, EntityKind::Task, kInTask, {{"project_id", kProject}});
  settle({&a2, &b1, &c1});
  expect_task(kInTask, kProject, {&a2, &b1, &c1}, {}, "moved back on the other device");
  expect_field({&a2, &b1, &c1}, EntityKind::Step, kStep, "deleted", 0, "its step");
}

TEST_F(MovesTest, AReturnMadeRightAfterTheSecondDeviceHeardOfTheMoveOutReachesMembers) {
  later(a1, EntityKind::Task, kInTask, {{"project_id", kOtherProject}});
  tick(a1);
  spaced(a1);  // and never again
  settle({&b1, &c1});
  // a2 hears of the move in one run and brings the task back before its next one.
  tick(a2);
  spaced(a2);
  later(a2, EntityKind::Task, kInTask, {{"project_id", kProject}});
  settle({&a2, &b1, &c1});
  expect_task(kInTask, kProject, {&a2, &b1, &c1}, {}, "back before a2 sent its departure");
  expect_field({&a2, &b1, &c1}, EntityKind::Step, kStep, "deleted", 0, "its step");
}

// Out and settled first; then back on a1, and a deletion on a2 that had not heard of it.
class ReturnThenDeletionTest : public MovesTest {
 protected:
  void SetUp() override {
    MovesTest::SetUp();
    later(a1, EntityKind::Task, kInTask, {{"project_id", kOtherProject}});
    settle();
  }
};

TEST_F(ReturnThenDeletionTest, ADeletionMadeAfterAReturnStaysWhenTheReturnSyncsFirst) {
  later(a1, EntityKind::Task, kInTask, {{"project_id", kProject}});
  spaced(a1);  // and never again
  tick(a2, 1500);
  a2.write(EntityKind::Task, kInTask, {{"deleted", 1}});
  settle({&a2, &b1, &c1});
  expect_task(kInTask, kProject, {}, {&a2, &b1, &c1}, "deleted after the return");
}

TEST_F(ReturnThenDeletionTest, ADeletionMadeAfterAReturnStaysWhenTheDeletionSyncsFirst) {
  later(a1, EntityKind::Task, kInTask, {{"project_id", kProject}});
  tick(a2, 1500);
  a2.write(EntityKind::Task, kInTask, {{"deleted", 1}});
  spaced(a2);
  spaced(a1);  // and never again
  settle({&a2, &b1, &c1});
  expect_task(kInTask, kProject, {}, {&a2, &b1, &c1}, "deleted after the return");
}

TEST_F(ReturnThenDeletionTest, AStepDeletedBeforeItsTaskReturnsStaysDeleted) {
  later(a2, EntityKind::Step, kStep, {{"deleted", 1}});
  later(a1, EntityKind::Task, kInTask, {{"project_id", kProject}});
  tick(a1);
  spaced(a1);
  settle({&a2, &b1, &c1});
  expect_task(kInTask, kProject, {&a2, &b1, &c1}, {}, "the task back");
  expect_field({&a2, &b1, &c1}, EntityKind::Step, kStep, "deleted", 1, "the step deleted");
}

// Bob takes the Shed task to his Inbox, deletes its step there and syncs; Carol leaves "Shed"
// before Bob puts the task back, so no member holds the step to send it again. Those who read
// the whole log afterwards, Carol joining again and Alice joining anew, hold it deleted.
TEST_F(MovesTest, AStepDeletedWhileItsTaskStoodOutsideTheShareStaysDeletedWhenItComesBack) {
  tick(b1);
  ASSERT_OK(
      b1.with([](Store& s) { return move_task(s, kShedTask, Target::of(TargetKind::Inbox)); }));
  settle();
  tick(b1);
  ASSERT_OK(b1.with([](Store& s) { return delete_step(s, kShedStep); }));
  settle();
  const std::string space =
      b1.with([](Store& s) { return active_share_of_project(s, kShed).value().value_or(""); });
  tick(c1);
  ASSERT_OK(leave_share(c1.shared(), space, options(c1)));
  tick(b1);
  ASSERT_OK(b1.with([](Store& s) { return move_task(s, kShedTask, Target::project(kShed)); }));
  settle();
  for (const auto& [d, name] : {std::pair<Device*, const char*>{&c1, "Carol"}, {&a1, "Alice"}}) {
    tick(b1);
    const std::string invite = ASSERT_VALUE(create_invite(b1.shared(), space, "Bob"));
    tick(*d);
    join(*d, invite, name);
  }
  settle();
  expect_task(kShedTask, kShed, {&a1, &a2, &b1, &c1}, {}, "back in Shed");
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, kShedStep, "deleted", 1, "its step");
}

// Alice takes back her adding of a step, which then hangs under no task, while Carol, who has
// not heard of that, deletes the step and takes her deletion back: the step hangs under no task
// on any device, and the devices go quiet.
TEST_F(MovesTest, AStepWhoseAddingWasTakenBackStaysOffItsTaskThoughAMemberRestoresIt) {
  const std::string step = "cccccccc-0000-4000-8000-000000000009";
  later(a1, EntityKind::Step, step, {{"task_id", kInTask}, {"title", "Rake"}});
  settle();
  tick(a1);
  EXPECT_EQ(ASSERT_VALUE(a1.with([](Store& s) { return undo_last(s); })), "Edit");
  spaced(a1);
  tick(c1);
  ASSERT_OK(c1.with([&](Store& s) { return delete_step(s, step); }));
  tick(c1);
  ASSERT_VALUE(c1.with([](Store& s) { return undo_last(s); }));
  settle_until_quiet();
  for (Device* d : {&a1, &a2, &b1, &c1}) {
    const bool shown = d->field(EntityKind::Step, step, "deleted") == 0 &&
                       d->field(EntityKind::Step, step, "task_id") == kInTask;
    EXPECT_FALSE(shown) << (d == &a1 ? "a1" : d == &a2 ? "a2" : d == &b1 ? "b1" : "c1");
  }
}

// Bob attaches a file to the Shed task, his database is copied before he sends it, and put back
// after: the copy does not know that the space holds the attachment. Bob then takes the
// attaching back. Carol no longer shows the attachment either.
TEST_F(MovesTest, AnAttachingTakenBackOnADevicePutBackFromACopyLeavesTheMembersToo) {
  const std::filesystem::path copy = server_dir_.path() / "b1-copy.db";
  tick(b1);
  const std::string file = attach_file(b1, server_dir_.path(), "oil.txt", "3-in-1", kShedTask);
  b1.snapshot(copy);
  settle();
  ASSERT_EQ(c1.field(EntityKind::Attachment, file, "task_id"), kShedTask);
  b1.restore(copy);
  tick(b1);
  EXPECT_EQ(ASSERT_VALUE(b1.with([](Store& s) { return undo_last(s); })),
            "Attach \"oil.txt\" to \"Oil hinges\"");
  settle_until_quiet();
  for (Device* d : {&b1, &c1}) {
    const bool shown = d->field(EntityKind::Attachment, file, "deleted") == 0 &&
                       d->field(EntityKind::Attachment, file, "task_id") == kShedTask;
    EXPECT_FALSE(shown) << (d == &b1 ? "b1" : "c1");
  }
}

// Bob files a task of "Shed" under "next", and takes that back: the task is on the Inbox list
// with its project, as no edit leaves it, and a member never takes the Inbox list for a task of
// the project. The newer list wins, as when two devices of an account move a task at once: the
// task goes to Bob's Inbox and leaves "Shed" for Carol.
TEST_F(MovesTest, ATaskTakenBackOntoTheInboxListLeavesItsProjectForEveryMember) {
  const std::string task = "bbbbbbbb-0000-4000-8000-000000000009";
  later(b1, EntityKind::Task, task, {{"title", "Sweep"}, {"project_id", kShed}});
  later(b1, EntityKind::Task, task, {{"list", "next"}});
  settle();
  expect_task(task, kShed, {&b1, &c1}, {}, "filed");
  tick(b1);
  EXPECT_EQ(ASSERT_VALUE(b1.with([](Store& s) { return undo_last(s); })), "Edit");
  settle();
  EXPECT_EQ(b1.field(EntityKind::Task, task, "list"), "inbox");
  EXPECT_EQ(b1.field(EntityKind::Task, task, "project_id"), nullptr);
  expect_task(task, kShed, {}, {&b1, &c1}, "on the Inbox list");
}

TEST_F(MovesTest, AnEditMadeWhereTheRowWasNotYetSharedReachesTheMembers) {
  for (const bool mover_first : {true, false}) {
    const std::string title = mover_first ? "Fix the fence" : "Mend the fence";
    // Elsewhere on both of Alice's devices; moved in on a1 while a2 renames it.
    later(a1, EntityKind::Task, kOutTask, {{"project_id", kOtherProject}});
    settle();
    later(a1, EntityKind::Task, kOutTask, {{"project_id", kProject}});
    later(a2, EntityKind::Task, kOutTask, {{"title", title}});
    Device& first = mover_first ? a1 : a2;
    Device& second = mover_first ? a2 : a1;
    spaced(first);
    spaced(second);  // and never again
    settle({&first, &b1, &c1});
    expect_task(kOutTask, kProject, {&a1, &a2, &b1, &c1}, {}, title);
    expect_field({&b1, &c1}, EntityKind::Task, kOutTask, "title", title, title);
    // Out again for the next round.
    later(a1, EntityKind::Task, kOutTask, {{"project_id", kOtherProject}});
    settle();
  }
}

// Moves between the two shared projects and the private ones, edits and deletions, made at
// random on every device with syncs in between: once all have synced, every member of each
// shared project shows the same tasks with the same fields and steps.
TEST_F(MovesTest, RandomMovesEndWithEveryMemberEqual) {
  struct Member {
    Device* device;
    std::vector<std::string> projects;  // where this member may put a task
  };
  const std::vector<Member> members = {{&a1, {kProject, kOtherProject}},
                                       {&a2, {kProject, kOtherProject}},
                                       {&b1, {kProject, kShed, kBobsOwn}},
                                       {&c1, {kProject, kShed}}};
  const std::vector<std::string> tasks = {kInTask, kShedTask, kOutTask};
  std::mt19937 random(52);
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  for (int op = 0; op < 40; ++op) {
    const Member& m = members[pick(members.size())];
    Device& d = *m.device;
    const std::string& task = tasks[pick(tasks.size())];
    const bool live = d.field(EntityKind::Task, task, "deleted") == 0;
    switch (pick(6)) {
      case 0:
      case 1:
        if (live)
          later(d, EntityKind::Task, task, {{"project_id", m.projects[pick(m.projects.size())]}});
        break;
      case 2:
        if (live) later(d, EntityKind::Task, task, {{"notes", "note " + std::to_string(op)}});
        break;
      case 3:
        if (live && pick(3) == 0) later(d, EntityKind::Task, task, {{"deleted", 1}});
        break;
      default:
        tick(d);
        spaced(d);
    }
  }
  settle();
  const auto shown = [](Device& d, const std::string& project) {
    return d.with([&](Store& s) {
      return s.conn
          .query_column<std::string>(
              "SELECT t.id || ' ' || t.title || ' ' || COALESCE(t.notes, '') || ' ' || "
              "COALESCE((SELECT group_concat(x.title, ',') FROM steps x WHERE x.task_id = t.id "
              "AND x.deleted = 0), '') FROM tasks t WHERE t.project_id = ?1 AND t.deleted = 0 "
              "ORDER BY t.id",
              {project})
          .value();
    });
  };
  for (Device* d : {&a2, &b1, &c1}) EXPECT_EQ(shown(*d, kProject), shown(a1, kProject));
  EXPECT_EQ(shown(c1, kShed), shown(b1, kShed));
}

}  // namespace
}  // namespace brindo::testing
