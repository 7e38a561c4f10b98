/*
 * Checks which rows of the changes table count as unsent, how they collapse into the changes that
 * go out, and up to which number a caller may then mark them. Each test builds a history through
 * the fixture's writes, reads it back through the unsent-change queries and compares whole
 * records. Clock values are not known beforehand, so they are looked up by seq, which has to be
 * noted right after the write it belongs to.
 */
#include "core/store/unsynced.h"

#include <gtest/gtest.h>

#include "history_fixture.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

class UnsyncedTest : public testing::HistoryFixture {
 protected:
  UnsyncedChanges unsynced() {
    auto r = unsynced_changes(db());
    // The message is built only when the check fails, so error() is not asked for on a good
    // result.
    EXPECT_TRUE(r) << r.error().full();
    return r.value_or(UnsyncedChanges{});
  }
  // A task that came from the account's own sync, so none of its changes is unsent.
  std::string synced_task() {
    apply({from_other("t1", "title", "a"), from_other("t1", "deleted", 0)});
    return "t1";
  }
  // Counts sent rows too, so it equals max_seq only while the newest row is unsent.
  std::int64_t last_seq() { return count("SELECT MAX(seq) FROM changes"); }
  std::string hlc_of(std::int64_t seq) {
    return column("SELECT hlc FROM changes WHERE seq = ?1", {seq}).at(0);
  }
};

TEST_F(UnsyncedTest, NothingUnsent) {
  EXPECT_TRUE(unsynced().changes.empty());
  synced_task();
  const auto out = unsynced();
  EXPECT_TRUE(out.changes.empty());
  // The synced rows do not count: the number stays at 0 instead of taking the highest seq of the
  // table.
  EXPECT_EQ(out.max_seq, 0);
}

TEST_F(UnsyncedTest, NewestValueOfEachFieldInChangeOrder) {
  const auto id = synced_task();
  set(id, {{"title", "b"}});
  set(id, {{"title", "c"}});
  set(id, {{"title", "d"}});
  // Noted before the notes are written, since the next write moves last_seq() on. Of the titles b,
  // c and d only the row with d is expected, under that row's own clock.
  const auto title_seq = last_seq();
  set(id, {{"notes", "n"}});
  const auto notes_seq = last_seq();

  const auto out = unsynced();
  const std::vector<RemoteChange> expected = {
      {hlc_of(title_seq), db().device_id, "task", id, "title", "d"},
      {hlc_of(notes_seq), db().device_id, "task", id, "notes", "n"},
  };
  EXPECT_EQ(out.changes, expected);
  // This number also covers the rows of b and c, which are not sent, so marking up to it clears
  // them together with d.
  EXPECT_EQ(out.max_seq, notes_seq);
}

TEST_F(UnsyncedTest, MarkingUpToTheHighestNumberLeavesOnlyLaterChanges) {
  const auto id = synced_task();
  set(id, {{"title", "b"}});
  const auto first = unsynced();
  set(id, {{"title", "c"}});
  // The bound spares c, written after the first read. Marking every unsent row instead would flag
  // c as synced although it was in no batch.
  ASSERT_TRUE(db().conn.execute("UPDATE changes SET synced = 1 WHERE synced = 0 AND seq <= ?1",
                                {first.max_seq}));
  const auto out = unsynced();
  ASSERT_EQ(out.changes.size(), 1u);
  EXPECT_EQ(out.changes[0].v, "c");
  EXPECT_EQ(out.max_seq, last_seq());
}

TEST_F(UnsyncedTest, ChangesAfterTheBoundAreLeftForLater) {
  // Another process may commit between reading the highest number and reading the changes.
  const auto id = synced_task();
  set(id, {{"title", "b"}});
  const auto bound = last_seq();
  set(id, {{"title", "c"}});
  set(id, {{"notes", "n"}});
  // The newest value is chosen among the rows up to the bound: the later c must not hide b, and
  // the notes row stays out altogether.
  const auto newest = ASSERT_VALUE(newest_unsynced(db(), bound));
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_EQ(newest.front().change,
            (RemoteChange{hlc_of(bound), db().device_id, "task", id, "title", "b"}));
  EXPECT_FALSE(newest.front().from_space);
}

TEST_F(UnsyncedTest, AnyUnsentAgreesWithTheNewestChanges) {
  synced_task();
  EXPECT_FALSE(any_unsynced(db()).value());
  // No unsent row is nullopt here, where unsynced_changes reports 0.
  EXPECT_EQ(max_unsynced_seq(db()).value(), std::nullopt);
  set("t1", {{"title", "b"}});
  EXPECT_TRUE(any_unsynced(db()).value());
  EXPECT_EQ(max_unsynced_seq(db()).value(), last_seq());
}

TEST_F(UnsyncedTest, SpaceChangesTravelOnWithTheirOwnClockAndDevice) {
  const auto record = from_other("t9", "title", "Shared", 1000);
  // With true the applied change counts as unsent, unlike the ones in synced_task().
  apply({record}, true);
  const auto out = unsynced();
  // Comparing whole records shows that neither the clock nor the device is replaced by this
  // store's own.
  EXPECT_EQ(out.changes, std::vector<RemoteChange>{record});
  const auto newest = ASSERT_VALUE(newest_unsynced(db(), out.max_seq));
  ASSERT_EQ(newest.size(), 1u);
  EXPECT_TRUE(newest.front().from_space);
}

// A store put back from an older copy reads a batch of its own back: what it changed of the
// batch's rows since, stamped past the batch, goes again; nothing read from another device or a
// shared space, nothing of another row and nothing from before does.
TEST_F(UnsyncedTest, SendingOwnChangesAgainTakesThisDevicesLaterChangesOfTheRowOnly) {
  const auto id = synced_task();
  set(id, {{"title", "b"}});
  const std::string bound = hlc_of(last_seq());
  set(id, {{"notes", "n"}});
  const auto notes_seq = last_seq();
  apply({from_other(id, "list", "next", 5000)}, true);
  apply({from_other(id, "title", "c", 6000)});
  make_task("another");
  // With every row marked as sent, whatever is unsent afterwards was put back by the call below.
  ASSERT_TRUE(db().conn.execute("UPDATE changes SET synced = 1"));

  const auto marked = ASSERT_VALUE(send_own_changes_again(db(), "task", id, bound));
  // Only the notes qualify: title b sits at the bound itself, the list came from a space, title c
  // from another device, and the last task is another row.
  EXPECT_EQ(marked, 1);
  const std::vector<RemoteChange> expected = {
      {hlc_of(notes_seq), db().device_id, "task", id, "notes", "n"}};
  EXPECT_EQ(unsynced().changes, expected);
}

TEST_F(UnsyncedTest, UnreadableValueTravelsAsNull) {
  const auto id = synced_task();
  set(id, {{"title", "b"}});
  // The cut-off text cannot be parsed as JSON; the change must still go out, with null as its
  // value, rather than fail the batch.
  ASSERT_TRUE(db().conn.execute("UPDATE changes SET new = '{oops' WHERE seq = ?1", {last_seq()}));
  const auto out = unsynced();
  ASSERT_EQ(out.changes.size(), 1u);
  EXPECT_EQ(out.changes[0].v, Json(nullptr));
}

}  // namespace
}  // namespace brindo
