// Moves into Shed that wait here for their task to leave Garden: what Shed's log says of the
// task meanwhile, and what becomes of the move once the task went elsewhere.

#include "space_moves_store.h"

namespace brindo::testing {
namespace {

// This account takes the task out of every shared project while the move waits: when the move
// is released, nothing of Shed's word reaches the store, not even a step Shed's members made
// under the task, which this device has never seen.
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
    // Recorded for Shed alone, so that its departure answers the move that waited.
    EXPECT_EQ(count("SELECT COUNT(*) FROM space_rows WHERE space = 'sq' AND entity_id = ?1", {t}),
              1);
  }
}

// A member of Shed only takes the task out of Shed again after the move; this member of both
// reads that departure from Shed's log before Garden's departure of the task. Every member of
// Shed ends with the task gone, wherever the server cut Shed's pages. Also an edit of the
// task's title made in Shed meanwhile waits with the move.
TEST_F(SpaceMovesTest, ADepartureReadWhileAMoveWaitsWaitsWithIt) {
  for (const bool one_page : {true, false}) {
    SCOPED_TRACE(one_page ? "one page" : "a page each");
    base_ += 60;
    const std::string t = one_page ? "out-one-page" : "out-two-pages";
    write(EntityKind::Task, t, {{"title", "Dig"}, {"project_id", "p1"}});
    const std::vector<RemoteChange> move = {{at(2), "0000000b", "task", t, "project_id", "p3"},
                                            {at(2) + ".2", "0000000b", "task", t, "deleted", 0}};
    const std::vector<RemoteChange> out = {
        {at(3), "0000000c", "task", t, "title", "Dig by the shed"},
        {at(3) + ".1", "0000000c", "task", t, "_out", "0000000c"}};
    if (one_page) {
      std::vector<RemoteChange> page = move;
      page.insert(page.end(), out.begin(), out.end());
      apply(shed_, page);
    } else {
      apply(shed_, move);
      apply(shed_, out);
    }
    ASSERT_TRUE(live_in(t, "p1"));
    apply(garden_, {{at(2) + ".1", "0000000b", "task", t, "_out", "0000000b"}});
    release(shed_);
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(field(EntityKind::Task, t, "project_id"), "p3");
    EXPECT_EQ(field(EntityKind::Task, t, "deleted"), 1);
    EXPECT_EQ(field(EntityKind::Task, t, "title"), "Dig by the shed");
  }
}

}  // namespace
}  // namespace brindo::testing
