// Moves that race each other between the two shared projects, out of one and back, or on two
// devices of one account: once everyone has synced, every device of every member holds the task
// in the same place, with the same fields and steps.

#include "core/model/delete_item.h"
#include "core/model/move_task.h"
#include "core/store/undo.h"
#include "moves_fixture.h"
#include "row_copies.h"

namespace brindo::testing {
namespace {

class CrossingRacesTest : public MovesTest {
 protected:
  void move(Device& d, const std::string& task, const Target& target) {
    tick(d);
    ASSERT_OK(d.with([&](Store& s) { return move_task(s, task, target); }));
  }
  void delete_on(Device& d, const std::string& task) {
    tick(d);
    ASSERT_OK(d.with([&](Store& s) { return delete_task(s, task); }));
  }
  // Takes back the device's newest action, and gives its label.
  std::string undo_on(Device& d) {
    tick(d);
    const auto undone = d.with([](Store& s) { return undo_last(s); });
    EXPECT_TRUE(undone && *undone) << (undone ? "nothing to undo" : undone.error().full());
    return undone && *undone ? **undone : std::string();
  }
  void sync(Device& d) {
    tick(d);
    spaced(d);
  }
  // The task is live in Garden on every device, and every copy holds it alike.
  void expect_in_garden_alike(const std::string& task) {
    settle_until_quiet();
    expect_task(task, kProject, {&a1, &a2, &b1, &c1}, {}, "live in Garden everywhere");
    expect_same_copies({{"a1", &a1}, {"a2", &a2}, {"b1", &b1}, {"c1", &c1}}, task,
                       CopyFields::Shared, "every copy alike");
    expect_same_copies({{"a1", &a1}, {"a2", &a2}}, task, CopyFields::All, "Alice's copies");
  }
};

// Bob takes Shed's task to his own project, brings it back and takes it out again before Carol
// reads Shed: she reads its return and its departure in one page, and the departure, the newer,
// wins.
TEST_F(CrossingRacesTest, AReturnAndADepartureReadInOnePageEndWithTheDeparture) {
  move(b1, kShedTask, Target::project(kBobsOwn));
  settle();
  move(b1, kShedTask, Target::project(kShed));
  sync(b1);
  move(b1, kShedTask, Target::project(kBobsOwn));
  sync(b1);
  settle_until_quiet();
  expect_task(kShedTask, kBobsOwn, {&b1}, {}, "in Bob's own project");
  expect_task(kShedTask, kShed, {}, {&c1}, "gone from Shed for Carol");
}

// Carol took the task from Garden to Shed and deleted it there; Alice's other device, which had
// it in her own project all along, puts it back into Garden later. A move never undoes a
// person's deletion: Bob and Carol, who hold the task dead in Shed, take the newer move into
// Garden, and tell Garden the task is deleted, so that it ends deleted for every member.
TEST_F(CrossingRacesTest, AMoveInAfterAMemberDeletedTheRowInTheOtherProjectLeavesItDeleted) {
  move(a2, kInTask, Target::project(kOtherProject));
  move(c1, kInTask, Target::project(kShed));
  sync(c1);
  delete_on(c1, kInTask);
  sync(c1);
  sync(b1);
  move(a2, kInTask, Target::project(kProject));
  settle_until_quiet();
  for (Device* d : {&a1, &a2, &b1, &c1}) {
    EXPECT_EQ(deleted_by_person(*d, EntityKind::Task, kInTask), 1);
    EXPECT_EQ(d->field(EntityKind::Task, kInTask, "project_id"), kProject);
  }
  expect_same_copies({{"a1", &a1}, {"a2", &a2}, {"b1", &b1}, {"c1", &c1}}, kInTask,
                     CopyFields::Shared, "every copy alike");
}

// Bob took the task to Shed; Carol, who had not read that, takes it to the Inbox and back to
// Garden. Her move is the newer: she tells Shed the task left it, and Bob's copy comes over.
TEST_F(CrossingRacesTest, AMemberOfBothProjectsWithANewerMoveTellsTheOtherProjectTheRowLeft) {
  move(b1, kInTask, Target::project(kShed));
  sync(b1);
  move(c1, kInTask, Target::of(TargetKind::Inbox));
  move(c1, kInTask, Target::project(kProject));
  expect_in_garden_alike(kInTask);
}

// Alice's two devices move the task at once: one to the Inbox, the other out to her own
// project and back into Garden. The newer move wins both fields: the task stays in Garden, on
// the list "next", for Alice as for every member.
TEST_F(CrossingRacesTest, TwoDevicesMovingATaskAtOnceEndWithTheNewerMoveWhole) {
  later(a1, EntityKind::Task, kInTask, {{"list", "next"}});
  settle();
  move(a2, kInTask, Target::of(TargetKind::Inbox));
  move(a1, kInTask, Target::project(kOtherProject));
  move(a1, kInTask, Target::project(kProject));
  sync(a2);
  expect_in_garden_alike(kInTask);
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Task, kInTask, "list", "next", "list");
}

// Alice adds a step while the task is in her own project, and Bob has the task in his: the
// step's task reaches Bob where the task is not shared. When Bob puts the task back into
// Garden, his copy lacks the step; Alice sends it again.
TEST_F(CrossingRacesTest, AStepAddedWhileTheTaskStoodElsewhereForAMemberReachesThatMember) {
  const std::string step = "cccccccc-0000-4000-8004-000000000001";
  move(a1, kInTask, Target::project(kOtherProject));
  move(b1, kInTask, Target::project(kBobsOwn));
  sync(b1);
  later(a1, EntityKind::Step, step, {{"task_id", kInTask}, {"title", "Rake"}});
  move(a1, kInTask, Target::project(kProject));
  sync(a1);
  sync(b1);
  move(b1, kInTask, Target::project(kProject));
  expect_in_garden_alike(kInTask);
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, step, "task_id", kInTask, "step's task");
}

// Alice takes the task to her own project while Bob, who has not read that, takes it to Shed.
// Alice then puts it back into Garden, and Carol, before she reads that, adds a step to it in
// Shed. Alice's move is the newer: Bob and Carol, who hold the task in Shed by the older move
// out of Garden, let it go there, and the step that left Shed with it arrives in Garden for Bob,
// who reads both.
TEST_F(CrossingRacesTest, ANewerMoveBackIntoAProjectTakesTheRowFromWhereAnOlderMoveTookIt) {
  const std::string step = "cccccccc-0000-4000-8004-000000000002";
  move(a1, kInTask, Target::project(kOtherProject));
  move(b1, kInTask, Target::project(kShed));
  sync(b1);
  sync(a1);
  settle();
  expect_task(kInTask, kShed, {&b1, &c1}, {}, "in Shed for its members");
  move(a1, kInTask, Target::project(kProject));
  sync(a1);
  later(c1, EntityKind::Step, step, {{"task_id", kInTask}, {"title", "Late"}});
  sync(c1);
  expect_in_garden_alike(kInTask);
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, step, "deleted", 0, "the step made in Shed");
}

// Carol deletes Shed's task; Bob, who has not read that, deletes it too and takes his deletion
// back later. His restore is the newest word on the task: it is live again for both.
TEST_F(CrossingRacesTest, ARestoreNewerThanAnotherMembersDeletionKeepsTheRowForEveryone) {
  delete_on(c1, kShedTask);
  sync(c1);
  delete_on(b1, kShedTask);
  undo_on(b1);
  sync(b1);
  settle_until_quiet();
  expect_task(kShedTask, kShed, {&b1, &c1}, {}, "restored in Shed");
}

// Carol puts her Inbox task back into Shed, but the answer to her push is lost, so she does not
// know Shed stored it; she then takes it to the Inbox again. Her departure goes all the same, so
// that Bob does not keep the task in Shed.
TEST_F(CrossingRacesTest, ARowWhosePushLostItsAnswerLeavesForMembersWhenItLeavesAgain) {
  move(c1, kShedTask, Target::of(TargetKind::Inbox));
  settle();
  move(c1, kShedTask, Target::project(kShed));
  fault({{"path", "/v1/push"}, {"kind", "status"}, {"scope", "space"}, {"after_handler", true}});
  tick(c1);
  EXPECT_FALSE(run_sync(c1.shared(), with_space_steps(options(c1))));
  server().faults().clear();
  sync(b1);
  expect_task(kShedTask, kShed, {&b1}, {}, "the push was stored");
  move(c1, kShedTask, Target::of(TargetKind::Inbox));
  settle_until_quiet();
  expect_task(kShedTask, kShed, {}, {&b1, &c1}, "gone from Shed");
}

// Alice adds a step in Garden, her other device takes the task to her Inbox and deletes it, and
// she then takes the step back (an add undone, which takes it off the task too). Carol, who
// held the task in her own Inbox meanwhile, puts it back into Garden with the step. Alice's
// deletion stands, a move never undoes it: Alice answers the move with the task's departure, so
// the task is gone for everyone, and so is the step Alice took back.
TEST_F(CrossingRacesTest, AStepTakenBackAfterItsTaskLeftStaysGoneWhenTheTaskReturns) {
  const std::string step = "cccccccc-0000-4000-8004-000000000003";
  later(a1, EntityKind::Step, step, {{"task_id", kInTask}, {"title", "Rake"}});
  settle();
  move(c1, kInTask, Target::of(TargetKind::Inbox));
  move(a2, kInTask, Target::of(TargetKind::Inbox));
  delete_on(a2, kInTask);
  sync(a2);
  sync(a1);
  later(a1, EntityKind::Step, step, {{"deleted", 1}, {"task_id", ""}});
  sync(a1);
  sync(c1);
  move(c1, kInTask, Target::project(kProject));
  settle_until_quiet();
  for (Device* d : {&a1, &a2}) EXPECT_EQ(deleted_by_person(*d, EntityKind::Task, kInTask), 1);
  expect_task(kInTask, kProject, {}, {&a1, &a2, &b1, &c1}, "gone for everyone");
  for (Device* d : {&a1, &a2, &b1, &c1})
    EXPECT_TRUE(d->field(EntityKind::Step, step, "deleted") == 1 ||
                d->field(EntityKind::Task, kInTask, "deleted") == 1)
        << "the step taken back shows nowhere";
}

// Alice adds a step in Garden; Carol takes the task to her Inbox, and Alice, having read that,
// takes her step back (its add undone, after the step had already left with the task). Carol
// puts the task back into Garden with the step: the task is back for everyone, the step Alice
// took back for no one.
TEST_F(CrossingRacesTest, AStepTakenBackAfterItLeftWithItsTaskStaysGoneWhenTheTaskReturns) {
  const std::string step = "cccccccc-0000-4000-8004-000000000004";
  later(a1, EntityKind::Step, step, {{"task_id", kInTask}, {"title", "Rake"}});
  settle();
  move(c1, kInTask, Target::of(TargetKind::Inbox));
  sync(c1);
  sync(a1);
  ASSERT_EQ(a1.field(EntityKind::Task, kInTask, "deleted"), 1);
  ASSERT_EQ(undo_on(a1), "Edit");
  sync(a1);
  move(c1, kInTask, Target::project(kProject));
  expect_in_garden_alike(kInTask);
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Step, step, "deleted", 1, "the step taken back");
}

// Carol takes the task to her Inbox, writes notes there and deletes it, while Bob, who has not
// read that, takes it to his own project and later back into Garden. His move does not undo her
// deletion: she answers it with the task's departure, so the task is gone for every member, and
// the notes she wrote while it was hers alone reach nobody.
TEST_F(CrossingRacesTest, NotesWrittenWhileTheTaskWasAMembersOwnStayHersWhenSheDeletedIt) {
  move(c1, kInTask, Target::of(TargetKind::Inbox));
  move(b1, kInTask, Target::project(kBobsOwn));
  later(c1, EntityKind::Task, kInTask, {{"notes", "From the Inbox"}});
  delete_on(c1, kInTask);
  sync(c1);
  sync(b1);
  move(b1, kInTask, Target::project(kProject));
  settle_until_quiet();
  EXPECT_EQ(deleted_by_person(c1, EntityKind::Task, kInTask), 1);
  expect_task(kInTask, kProject, {}, {&a1, &a2, &b1, &c1}, "gone for everyone");
  for (Device* d : {&a1, &a2, &b1})
    EXPECT_NE(d->field(EntityKind::Task, kInTask, "notes"), "From the Inbox");
}

// Carol takes the task from Garden to Shed while Bob, who has not read that, takes it to his own
// project and back into Garden, a newer move, and then deletes it. His deletion is the newest
// word: Bob, a member of both, tells Shed the task left it, and Carol lets it go there.
TEST_F(CrossingRacesTest, AMemberWhoDeletedTheTaskAfterANewerMoveTellsTheOtherProjectItLeft) {
  move(c1, kInTask, Target::project(kShed));
  move(b1, kInTask, Target::project(kBobsOwn));
  move(b1, kInTask, Target::project(kProject));
  delete_on(b1, kInTask);
  sync(c1);
  sync(b1);
  settle_until_quiet();
  expect_task(kInTask, kShed, {}, {&b1, &c1}, "gone from Shed");
  expect_task(kInTask, kProject, {}, {&a1, &a2, &b1, &c1}, "gone from Garden");
}

// Bob deletes the task's step in Garden while Carol, who has not read that, takes the task with
// the step to Shed. Bob, a member of both, reads the step's arrival with the task's move: his
// deletion holds there too, and Carol lets the step go.
TEST_F(CrossingRacesTest, AStepDeletedBeforeAMoveToTheOtherProjectStaysDeletedThere) {
  later(b1, EntityKind::Step, kStep, {{"deleted", 1}});
  move(c1, kInTask, Target::project(kShed));
  sync(b1);
  sync(c1);
  settle_until_quiet();
  expect_task(kInTask, kShed, {&b1, &c1}, {}, "in Shed");
  expect_field({&b1, &c1}, EntityKind::Step, kStep, "deleted", 1, "the step Bob deleted");
}

// Bob takes the task from Garden to Shed while Carol, not knowing, takes it to her Inbox: hers
// from then on, so Bob's move does not reach her copy. She later moves her copy into Shed too, a
// newer move, and deletes it there before her device syncs. Shed held the task by Bob's move:
// her deletion, the newest word, reaches him.
TEST_F(CrossingRacesTest, AMembersOwnCopyMovedIntoAProjectThatHeldItAndDeletedLeavesItThere) {
  move(b1, kInTask, Target::project(kShed));
  move(c1, kInTask, Target::of(TargetKind::Inbox));
  sync(b1);
  sync(c1);
  move(c1, kInTask, Target::project(kShed));
  delete_on(c1, kInTask);
  settle_until_quiet();
  expect_task(kInTask, kShed, {}, {&b1, &c1}, "gone from Shed");
}

// Carol takes the task from Garden to Shed and then to her Inbox; Bob, a member of both, holds
// it gone from Shed. Alice, who has not read Carol's move out of Garden, deletes the task and
// takes that back, later than Carol's moves. A restore takes back a deletion and moves nothing:
// the task stays where Carol's move took it, gone from Garden for Alice and Bob, and deleted by
// no one.
TEST_F(CrossingRacesTest, ARestoreNewerThanAMoveToTheOtherProjectLeavesTheTaskWhereTheMoveTookIt) {
  move(c1, kInTask, Target::project(kShed));
  sync(c1);
  sync(b1);
  move(c1, kInTask, Target::of(TargetKind::Inbox));
  sync(c1);
  sync(b1);
  delete_on(a1, kInTask);
  undo_on(a1);
  settle_until_quiet();
  expect_task(kInTask, kProject, {}, {&a1, &a2, &b1}, "gone from Garden");
  for (Device* d : {&a1, &a2, &b1, &c1})
    EXPECT_EQ(deleted_by_person(*d, EntityKind::Task, kInTask), 0);
  EXPECT_EQ(c1.field(EntityKind::Task, kInTask, "deleted"), 0);
  EXPECT_EQ(c1.field(EntityKind::Task, kInTask, "project_id"), nullptr);
}

// Alice added the plan to the task before she shared Garden, and the share stamped its
// "deleted" 0 again. Taking the addition back still deletes the plan, for every member, rather
// than leave it live under no task on her devices.
TEST_F(CrossingRacesTest, UndoingAnAttachmentAddedBeforeTheShareDeletesItForEveryMember) {
  ASSERT_EQ(undo_on(a1), "Edit");
  ASSERT_EQ(a1.field(EntityKind::Attachment, kFile, "task_id"), "");
  settle_until_quiet();
  expect_field({&a1, &a2, &b1, &c1}, EntityKind::Attachment, kFile, "deleted", 1,
               "the plan taken back");
}

// Bob takes Shed's task to Garden while Carol, not knowing, takes it from Shed to her Inbox:
// hers from then on. Alice writes notes on it in Garden; Carol moves her copy, without them,
// back into Shed; Alice's other device then moves it out and back into Garden, the newest move.
// Bob reads both in one run: Carol's copy misses Alice's notes, so he is to send it whole to
// Shed again, but before he does, it has left Shed for Garden: its departure still reaches
// Shed, and Carol's copy comes over to Garden with everyone else's.
TEST_F(CrossingRacesTest, ARowToBeSentAgainThatLeavesFirstStillLeavesTheSpace) {
  move(b1, kShedTask, Target::project(kProject));
  sync(b1);
  move(c1, kShedTask, Target::of(TargetKind::Inbox));
  sync(c1);
  sync(a1);
  sync(a2);
  later(a1, EntityKind::Task, kShedTask, {{"notes", "from Alice"}});
  sync(a1);
  sync(b1);
  move(c1, kShedTask, Target::project(kShed));
  sync(c1);
  sync(a2);
  move(a2, kShedTask, Target::project(kOtherProject));
  move(a2, kShedTask, Target::project(kProject));
  sync(a2);
  sync(b1);
  settle_until_quiet();
  expect_task(kShedTask, kProject, {&a1, &a2, &b1, &c1}, {}, "in Garden everywhere");
  expect_same_copies({{"a1", &a1}, {"a2", &a2}, {"b1", &b1}, {"c1", &c1}}, kShedTask,
                     CopyFields::Shared, "every copy alike");
}

}  // namespace
}  // namespace brindo::testing
