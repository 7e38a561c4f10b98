#include "sync/space_apply.h"

#include "core/model/update_task.h"
#include "share_store.h"

namespace brindo::testing {
namespace {

class SpaceApplyTest : public ShareStoreTest {
 protected:
  void SetUp() override {
    ShareStoreTest::SetUp();
    // The project is shared, so that the space's departures move its rows.
    ASSERT_TRUE(db().conn.execute(
        "INSERT INTO shares (id, project_id, state, deleted) VALUES ('sp', 'p1', 'on', 0)"));
  }
  static std::string at(std::int64_t ms) {
    const std::string digits = std::to_string(ms);
    return std::string(13 - digits.size(), '0') + digits + "-00000-0000000b";
  }
  std::uint64_t apply(const std::vector<RemoteChange>& changes) {
    auto applied = apply_space_changes(db(), share_, "me000000", changes);
    EXPECT_TRUE(applied) << applied.error().full();
    return applied.value_or(0);
  }
  std::int64_t in_space(const std::string& entity, const std::string& id) {
    return count(
        "SELECT COUNT(*) FROM space_rows WHERE space = 'sp' AND entity = ?1 AND entity_id = ?2",
        {entity, id});
  }
  const std::string soon_ = at(kDefaultNowMs + 1000);
};

TEST_F(SpaceApplyTest, TheClockLimitIsOneDayAndUnreadableClocksCountAsZero) {
  struct Case {
    std::string h;
    bool applied;
  };
  const Case cases[] = {
      {at(kDefaultNowMs + 86'400'000), true},
      {at(kDefaultNowMs + 86'400'001), false},
      {"+" + at(kDefaultNowMs + 86'400'001), false},
      {"-00000-0000000b", true},
      {"soon-00000-0000000b", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A task new to this device: nothing local competes with the change.
    const std::string id = "new" + std::to_string(++n);
    EXPECT_EQ(apply({{c.h, "0000000b", "task", id, "title", "from space"}}), c.applied ? 1u : 0u)
        << c.h;
  }
  EXPECT_EQ(apply({}), 0u);
}

TEST_F(SpaceApplyTest, UnknownKindsAreDroppedAndUnknownFieldsHeld) {
  EXPECT_EQ(apply({{soon_, "0000000b", "gizmo", "g1", "title", "x"},
                   {soon_, "0000000b", "task", "t1", "colour", "red"}}),
            0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM held_changes WHERE entity = 'gizmo'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM held_changes WHERE field = 'colour' AND from_space = 1"),
            1);
}

TEST_F(SpaceApplyTest, MovesArePassedOnlyInsideTheProject) {
  apply({{soon_, "0000000b", "step", "s1", "task_id", "t2"},            // a task of another project
         {soon_, "0000000b", "step", "s9", "task_id", "unknown-task"},  // a task not here: passes
         {soon_, "0000000b", "step", "s9", "deleted", 0},
         {soon_, "0000000b", "task", "t1", "project_id", 7},
         {soon_, "0000000b", "task", "t3", "project_id", "p1"},
         {soon_, "0000000b", "task", "t3", "deleted", 0},
         {soon_, "0000000b", "member", "p2:x", "project_id", "p2"},
         // New tasks that the page does not put into the project never come to life here.
         {soon_, "0000000b", "task", "inbox", "title", "Spam"},
         {soon_, "0000000b", "task", "inbox", "deleted", 0},
         {soon_, "0000000b", "task", "t5", "deleted", 0},
         {soon_, "0000000b", "task", "t5", "project_id", "p2"}});
  EXPECT_EQ(field(EntityKind::Task, "inbox", "title"), "Spam");
  EXPECT_EQ(field(EntityKind::Task, "inbox", "deleted"), 1);
  EXPECT_EQ(field(EntityKind::Task, "t5", "deleted"), 1);  // it waits for a place in the project
  EXPECT_EQ(field(EntityKind::Task, "t3", "deleted"), 0);
  EXPECT_EQ(field(EntityKind::Step, "s1", "task_id"), "t1");
  EXPECT_EQ(field(EntityKind::Step, "s9", "task_id"), "unknown-task");
  EXPECT_EQ(field(EntityKind::Task, "t1", "project_id"), "p1");
  EXPECT_EQ(field(EntityKind::Task, "t3", "project_id"), "p1");
  EXPECT_EQ(field(EntityKind::Member, "p2:x", "project_id"), nullptr);
  // The space holds both: t3, a row of the project here, and s9, which hangs under no task here
  // yet (no departure of it goes: it leaves with that task).
  EXPECT_EQ(in_space("task", "t3"), 1);
  EXPECT_EQ(in_space("step", "s9"), 1);
}

// A batch cut by count or size, or a page of the server, can fall between a row's "deleted" and
// the move that puts it into the project (a task captured in the Inbox and then moved sends
// its "deleted" first). Whichever comes first, the row comes to life here once both are in.
TEST_F(SpaceApplyTest, ARowCutFromItsPlaceComesToLifeWhenThePlaceArrives) {
  struct Case {
    const char* entity;
    EntityKind kind;
    std::string id;
    bool deleted_first;
  };
  const Case cases[] = {
      {"task", EntityKind::Task, "cut-task-1", true},
      {"task", EntityKind::Task, "cut-task-2", false},
      {"member", EntityKind::Member, "p1:0000000c", true},
      {"member", EntityKind::Member, "p1:0000000d", false},
  };
  for (const Case& c : cases) {
    const RemoteChange alive{soon_, "0000000b", c.entity, c.id, "deleted", 0};
    const RemoteChange placed{soon_, "0000000b", c.entity, c.id, "project_id", "p1"};
    const RemoteChange named{
        soon_, "0000000b", c.entity, c.id, c.kind == EntityKind::Task ? "title" : "name", "Cut"};
    apply({named, c.deleted_first ? alive : placed});
    // Nothing of it lives outside the project in between.
    EXPECT_EQ(field(c.kind, c.id, "deleted"), 1) << c.id;
    apply({c.deleted_first ? placed : alive});
    EXPECT_EQ(field(c.kind, c.id, "deleted"), 0) << c.id;
    EXPECT_EQ(field(c.kind, c.id, "project_id"), "p1") << c.id;
    EXPECT_EQ(in_space(c.entity, c.id), 1) << c.id;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key LIKE 'space_held:%'"), 0);
}

TEST_F(SpaceApplyTest, AHeldDeletionKeepsTheNewestClockAndLosesToANewerLocalOne) {
  const std::string older = at(kDefaultNowMs + 1000);
  const std::string newer = at(kDefaultNowMs + 2000);
  // Two pages bring the row's "deleted" before its place, the newer one first.
  apply({{newer, "0000000b", "task", "held", "deleted", 1}});
  apply({{older, "0000000b", "task", "held", "deleted", 0}});
  apply({{older, "0000000b", "task", "held", "project_id", "p1"}});
  EXPECT_EQ(field(EntityKind::Task, "held", "project_id"), "p1");
  EXPECT_EQ(field(EntityKind::Task, "held", "deleted"), 1);  // the newer deletion holds

  // A held change never overrides a newer change of the same field made here meanwhile.
  apply({{older, "0000000b", "task", "mine", "title", "Mine"},
         {older, "0000000b", "task", "mine", "deleted", 0}});
  write(EntityKind::Task, "mine", {{"deleted", 0}});
  write(EntityKind::Task, "mine", {{"deleted", 1}});
  apply({{older, "0000000b", "task", "mine", "project_id", "p1"}});
  EXPECT_EQ(field(EntityKind::Task, "mine", "deleted"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM meta WHERE key LIKE 'space_held:%'"), 0);
}

// A task that joins the project without a list (a crafted row, or one whose list comes later)
// is no Inbox task here: an edit of an Inbox task takes it out of its project.
TEST_F(SpaceApplyTest, ATaskPutIntoTheProjectGetsAProjectTasksList) {
  const std::string later = at(kDefaultNowMs + 5000);
  struct Case {
    std::string id;
    std::vector<RemoteChange> lists;  // after the task's own page
    const char* list;
  };
  const Case cases[] = {
      {"no-list", {}, "next"},
      {"inbox-list", {{later, "0000000b", "task", "inbox-list", "list", "inbox"}}, "next"},
      {"later-list", {{later, "0000000b", "task", "later-list", "list", "waiting"}}, "waiting"},
  };
  for (const Case& c : cases) {
    apply({{soon_, "0000000b", "task", c.id, "title", "Sent without a list"},
           {soon_, "0000000b", "task", c.id, "project_id", "p1"},
           {soon_, "0000000b", "task", c.id, "deleted", 0}});
    apply(c.lists);
    EXPECT_EQ(field(EntityKind::Task, c.id, "list"), c.list) << c.id;
    ASSERT_TRUE(update_task(db(), c.id, {{"title", "Edited here"}})) << c.id;
    EXPECT_EQ(field(EntityKind::Task, c.id, "project_id"), "p1") << c.id;
  }
  // A list sent in the same page, before or after the move, is the one the task keeps.
  apply({{soon_, "0000000b", "task", "own-list", "list", "someday"},
         {soon_, "0000000b", "task", "own-list", "project_id", "p1"},
         {soon_, "0000000b", "task", "own-list", "deleted", 0}});
  EXPECT_EQ(field(EntityKind::Task, "own-list", "list"), "someday");
}

// A task of the project put on the list "inbox" here, that a member's newer move puts into the
// project again: settled onto "next" once the page is in, and the run told to send again.
TEST_F(SpaceApplyTest, ATaskThePageLeavesInTheInboxListIsSettledAfterThePage) {
  write(EntityKind::Task, "tq", {{"title", "Queued"}, {"project_id", "p1"}, {"list", "waiting"}});
  write(EntityKind::Task, "tq", {{"list", "inbox"}});
  bool answer = false;
  const std::vector<RemoteChange> page = {
      {member_clock(5), "0000000b", "task", "tq", "project_id", "p1"}};
  auto applied = apply_space_changes(db(), share_, "me000000", page, &answer);
  ASSERT_TRUE(applied) << applied.error().full();
  EXPECT_EQ(field(EntityKind::Task, "tq", "list"), "next");
  EXPECT_EQ(field(EntityKind::Task, "tq", "project_id"), "p1");
  EXPECT_TRUE(answer);
  EXPECT_FALSE(db().conn.in_transaction());
}

TEST_F(SpaceApplyTest, ADepartureDeletesTheRowUnlessALaterLocalChangeWins) {
  write(EntityKind::Task, "t4", {{"title", "Later"}, {"project_id", "p1"}});
  ASSERT_TRUE(
      db().conn.execute("INSERT INTO space_rows (space, entity, entity_id) VALUES ('sp', 'step', "
                        "'s1'), ('sp', 'task', 't4'), "
                        "('sp', 'task', 't1')"));
  const std::string past = at(kDefaultNowMs - 86'400'000);
  apply({{soon_, "0000000b", "step", "s1", "_out", "0000000b"},
         {past, "0000000b", "task", "t4", "_out", "0000000b"},
         {soon_, "0000000b", "task", "t2", "_out", "0000000b"},
         {soon_, "0000000b", "task", "t1", "_out", "me000000"},
         {soon_, "0000000b", "context", "c1", "_out", "0000000b"}});
  EXPECT_EQ(field(EntityKind::Step, "s1", "deleted"), 1);
  EXPECT_EQ(in_space("step", "s1"), 0);
  EXPECT_EQ(field(EntityKind::Task, "t4", "deleted"), 0);  // the local write is newer
  EXPECT_EQ(field(EntityKind::Task, "t2", "deleted"), 0);  // not in the project
  EXPECT_EQ(field(EntityKind::Task, "t1", "deleted"), 0);  // this user's own departure
  EXPECT_EQ(count("SELECT COUNT(*) FROM contexts"), 0);

  EXPECT_EQ(in_space("task", "t4"), 0);  // taken out of space_rows all the same

  // A row that arrives and leaves in one page (a member who joins late reads both) stays out.
  apply({{soon_, "0000000b", "task", "brief", "title", "Came and went"},
         {soon_, "0000000b", "task", "brief", "project_id", "p1"},
         {soon_, "0000000b", "task", "brief", "deleted", 0},
         {at(kDefaultNowMs + 2000), "0000000b", "task", "brief", "_out", "0000000b"}});
  EXPECT_EQ(field(EntityKind::Task, "brief", "deleted"), 1);
  EXPECT_EQ(in_space("task", "brief"), 0);

  // An ordinary deletion keeps the row in space_rows.
  apply({{at(kDefaultNowMs + 5000), "0000000b", "task", "t1", "deleted", 1}});
  EXPECT_EQ(field(EntityKind::Task, "t1", "deleted"), 1);
  EXPECT_EQ(in_space("task", "t1"), 1);
}

}  // namespace
}  // namespace brindo::testing
