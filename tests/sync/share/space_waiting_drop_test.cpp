// A move into Shed that waits for its task to leave Garden, while this account takes the task
// out of every shared project: when the move is released, nothing of Shed's word reaches the
// store, not even a step Shed's members made under the task, which this device has never seen.

#include "space_moves_store.h"

namespace brindo::testing {
namespace {

TEST_F(SpaceMovesTest, AWaitingMoveOfARowThatWentPrivateLeavesNothingBehind) {
  struct Case {
    const char* what;
    Json project;  // where this account puts the task while the move waits
  };
  for (const Case& c : {Case{"private project", "p2"}, Case{"Inbox", Json()}}) {
    SCOPED_TRACE(c.what);
    base_ += 60;
    const std::string t = std::string("went-") + (c.project.is_null() ? "inbox" : "private");
    const std::string made = t + "-gloves";
    write(EntityKind::Task, t, {{"title", "Dig"}, {"project_id", "p1"}});
    write(EntityKind::Step, t + "-spade", {{"task_id", t}, {"title", "Spade"}});
    apply(shed_, {{at(2), "0000000b", "task", t, "project_id", "p3"},
                  {at(2), "0000000b", "task", t, "title", "Dig in the shed"},
                  {at(2) + ".2", "0000000b", "task", t, "deleted", 0},
                  {at(2), "0000000b", "step", t + "-spade", "title", "Sharp spade"},
                  {at(3), "0000000b", "step", made, "task_id", t},
                  {at(3), "0000000b", "step", made, "title", "Gloves"},
                  {at(3), "0000000b", "step", made, "deleted", 0}});
    ASSERT_EQ(waiting(), 1);
    write(EntityKind::Task, t, {{"project_id", c.project}});
    release(shed_);
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(field(EntityKind::Task, t, "project_id"), c.project);
    EXPECT_EQ(field(EntityKind::Task, t, "deleted"), 0);
    EXPECT_EQ(field(EntityKind::Task, t, "title"), "Dig");
    EXPECT_EQ(field(EntityKind::Step, t + "-spade", "title"), "Spade");
    EXPECT_EQ(count("SELECT COUNT(*) FROM steps WHERE id = ?1", {made}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM space_rows WHERE space = 'sq'"), 0);
  }
}

}  // namespace
}  // namespace brindo::testing
