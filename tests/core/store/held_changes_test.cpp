/*
 * Checks how rows kept in held_changes are replayed when the store opens. The tests write rows
 * straight into that table, reopen the store, then read back the tasks, the log, the transactions
 * and the rows still held. Rows that can now be applied leave the table, rows of an unknown entity
 * or field stay, and a failure leaves all of them in place.
 */
#include "core/store/held_changes.h"

#include <gtest/gtest.h>

#include "history_fixture.h"

namespace brindo {
namespace {

using Rows = std::vector<std::string>;

class HeldChangesTest : public testing::HistoryFixture {
 protected:
  // A change held by an older version, stamped `ahead_ms` after "now"; gives its clock text.
  std::string hold(std::int64_t ahead_ms, const std::string& entity, const std::string& id,
                   const std::string& field, const std::string& value_text,
                   bool from_space = false) {
    // Only the clock text is taken from the change built here, so its null value and default
    // entity do not reach the row.
    const auto h = from_other(id, field, nullptr, ahead_ms).h;
    auto r = db().conn.execute(
        "INSERT INTO held_changes (hlc, device, entity, entity_id, field, value, from_space) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        {h, testing::kOtherDevice, entity, id, field, value_text, from_space ? 1 : 0});
    EXPECT_TRUE(r) << r.error().full();
    return h;
  }
  Rows held() {
    return column(
        "SELECT entity || ' ' || entity_id || ' ' || field FROM held_changes "
        "ORDER BY hlc");
  }
  Rows txns() { return column("SELECT kind || '|' || label || '|' || hlc FROM txns ORDER BY seq"); }
};

TEST_F(HeldChangesTest, KnownChangesAreAppliedAtOpenAccountFirstInClockOrder) {
  hold(3000, "task", "t1", "title", "\"Held\"");
  hold(1000, "task", "t1", "deleted", "0");
  const auto space = hold(2000, "task", "t2", "title", "\"Space\"", true);
  // This value is not readable JSON: the change still counts as applied, but it goes into the log
  // as null.
  const auto due = hold(4000, "task", "t1", "due", "{oops");
  hold(500, "task", "t1", "colour", "\"red\"");
  hold(600, "gizmo", "g1", "title", "\"x\"", true);

  store_.reopen();

  EXPECT_EQ(task_field("t1", "title"), "Held");
  EXPECT_EQ(task_field("t1", "deleted"), 0);
  EXPECT_EQ(task_field("t2", "title"), "Space");
  // t2 got only a title; without a "deleted" of 0, which t1 had, its new row stands as deleted.
  EXPECT_EQ(task_field("t2", "deleted"), 1);
  EXPECT_EQ(
      column("SELECT entity_id || ' ' || field || ' ' || new || ' ' || synced "
             "FROM changes ORDER BY seq"),
      (Rows{"t1 deleted 0 1", "t1 title \"Held\" 1", "t1 due null 1", "t2 title \"Space\" 0"}));
  // Each batch carries the clock of its last change: the account's three, at 1000, 3000 and 4000,
  // take that of due. The space's change at 2000 comes after them all the same.
  EXPECT_EQ(txns(), (Rows{"remote|Synced 3 changes|" + due, "space|Synced 1 changes|" + space}));
  EXPECT_EQ(held(), (Rows{"task t1 colour", "gizmo g1 title"}));
  EXPECT_EQ(db().clock, parse_clock(due));
}

TEST_F(HeldChangesTest, ChangesAppliedBeforeAStopAreOnlyRemoved) {
  const auto record = from_other("t1", "title", "Once");
  apply({record});
  // 1000 is also the default of from_other, so this row has the same clock as the change already
  // applied, and the replay adds no second transaction.
  hold(1000, "task", "t1", "title", "\"Once\"");
  store_.reopen();
  EXPECT_EQ(held(), Rows{});
  EXPECT_EQ(txns().size(), 1u);
}

TEST_F(HeldChangesTest, NothingKnownWritesNothing) {
  hold(1000, "task", "t1", "colour", "\"red\"");
  store_.reopen();
  EXPECT_EQ(held(), Rows{"task t1 colour"});
  // With no change applied, the clock is not saved either.
  EXPECT_EQ(meta_get(db(), "hlc").value(), std::nullopt);
}

TEST_F(HeldChangesTest, AFailingReplayKeepsEveryRowAndTheStoreStillOpens) {
  // A write the database refuses (a disk error, say), kept in the file so it outlives a reopen.
  // A new row may be written whole or born and then updated: both are refused.
  ASSERT_TRUE(db().conn.execute_batch(
      "CREATE TRIGGER refuse BEFORE UPDATE OF title ON tasks WHEN NEW.title = 'boom' "
      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;"
      "CREATE TRIGGER refuse_new BEFORE INSERT ON tasks WHEN NEW.title = 'boom' "
      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  hold(1000, "task", "t1", "title", "\"ok\"");
  hold(2000, "task", "t2", "title", "\"boom\"");
  hold(3000, "task", "t3", "title", "\"fine\"", true);

  auto r = replay_held_changes(db());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().full(), "disk I/O error");
  EXPECT_EQ(held().size(), 3u);

  ::testing::internal::CaptureStderr();
  store_.reopen();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "replaying held changes: disk I/O error\n");
  EXPECT_EQ(held().size(), 3u);
  // t1 comes before the refused t2 in clock order, yet it is not kept: the batch is undone whole,
  // and the space's t3 is not applied either.
  EXPECT_EQ(count("SELECT COUNT(*) FROM tasks"), 0);
  EXPECT_EQ(txns(), Rows{});
  // The store works as usual.
  EXPECT_FALSE(make_task("After").empty());
}

}  // namespace
}  // namespace brindo
