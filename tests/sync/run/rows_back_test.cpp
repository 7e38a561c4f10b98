// Rows that leave a shared project and come back into it: moved out and back, or deleted and
// restored by Undo. Every member ends with them live, however the departure and the return
// were stamped.

#include "core/model/delete_item.h"
#include "core/store/undo.h"
#include "share_fixture.h"

namespace brindo::testing {
namespace {

const std::string kSecondStep = "cccccccc-0000-4000-8000-000000000002";

class RowsBackTest : public ShareTest {
 protected:
  void SetUp() override {
    ShareTest::SetUp();
    a1.write(EntityKind::Step, kSecondStep, {{"task_id", kInTask}, {"title", "Buy seeds"}});
    join(b1, share());
    spaced(a1);
    spaced(a2);
    spaced(b1);
  }
  // Every device takes part twice, so that what one sends the others have read.
  void settle() {
    for (int round = 0; round < 2; ++round)
      for (Device* d : {&a1, &a2, &b1}) {
        d->clock().advance(1000);
        spaced(*d);
      }
  }
  // Whether the step is a row of the shared project on the device: it leaves with its task.
  bool in_project(Device& d, const std::string& step) {
    return d.with([&](Store& s) {
      return shared_project_rows(s, kProject).value().contains(RowKey{"step", step});
    });
  }
  void expect_live_everywhere(const std::string& what) {
    for (Device* d : {&a1, &a2, &b1}) {
      EXPECT_EQ(d->field(EntityKind::Task, kInTask, "deleted"), 0) << what;
      EXPECT_EQ(d->field(EntityKind::Task, kInTask, "project_id"), kProject) << what;
      EXPECT_EQ(d->field(EntityKind::Step, kStep, "deleted"), 0) << what;
      EXPECT_EQ(d->field(EntityKind::Step, kSecondStep, "deleted"), 0) << what;
      EXPECT_EQ(d->field(EntityKind::Attachment, kFile, "deleted"), 0) << what;
    }
  }
};

TEST_F(RowsBackTest, ATaskMovedOutOfTheProjectAndBackIsLiveForEveryMember) {
  a1.clock().advance(1000);
  a1.write(EntityKind::Task, kInTask, {{"project_id", kOtherProject}});
  settle();
  EXPECT_EQ(b1.field(EntityKind::Task, kInTask, "deleted"), 1);
  EXPECT_FALSE(in_project(b1, kStep));

  a1.clock().advance(1000);
  a1.write(EntityKind::Task, kInTask, {{"project_id", kProject}});
  settle();
  expect_live_everywhere("moved back by the device that moved it out");

  // Out again from Alice's other device, and back from the first one.
  a2.clock().advance(1000);
  a2.write(EntityKind::Task, kInTask, {{"project_id", kOtherProject}});
  settle();
  EXPECT_EQ(b1.field(EntityKind::Task, kInTask, "deleted"), 1);
  a1.clock().advance(1000);
  a1.write(EntityKind::Task, kInTask, {{"project_id", kProject}});
  settle();
  expect_live_everywhere("moved back by the other device");
}

TEST_F(RowsBackTest, AMembersDeletionTakenBackByUndoBringsTheStepsBackForEveryone) {
  b1.clock().advance(1000);
  ASSERT_OK(b1.with([](Store& s) { return delete_task(s, kInTask); }));
  settle();
  EXPECT_EQ(a1.field(EntityKind::Task, kInTask, "deleted"), 1);
  EXPECT_FALSE(in_project(a1, kStep));

  b1.clock().advance(1000);
  ASSERT_TRUE(b1.with([](Store& s) { return undo_last(s).value(); }).has_value());
  settle();
  expect_live_everywhere("after Bob's undo");
  // Redo deletes them again for everyone; a second undo brings them back again.
  b1.clock().advance(1000);
  ASSERT_TRUE(b1.with([](Store& s) { return redo_last(s).value(); }).has_value());
  settle();
  for (Device* d : {&a1, &a2, &b1}) EXPECT_EQ(d->field(EntityKind::Task, kInTask, "deleted"), 1);
  EXPECT_FALSE(in_project(a1, kStep));
  b1.clock().advance(1000);
  ASSERT_TRUE(b1.with([](Store& s) { return undo_last(s).value(); }).has_value());
  settle();
  expect_live_everywhere("after Bob's second undo");
}

}  // namespace
}  // namespace brindo::testing
