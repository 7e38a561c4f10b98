#include "sync/space_stale_rows.h"

#include "share_store.h"

namespace brindo::testing {
namespace {

class StaleRowsTest : public ShareStoreTest {
 protected:
  static std::string at(int n) { return member_clock(n); }
  bool recorded(const std::string& entity, const std::string& id) {
    return count(
               "SELECT COUNT(*) FROM space_rows WHERE space = 'sp' AND entity = ?1 AND "
               "entity_id = ?2",
               {entity, id}) == 1;
  }
  void record(const std::string& entity, const std::string& id) {
    ASSERT_TRUE(db().conn.execute("INSERT INTO space_rows VALUES ('sp', ?1, ?2)", {entity, id}));
  }
  bool answer(const StaleRows& stale, const RowSet& live_after, const RowSet& elsewhere = {}) {
    auto any = stale.answer(db(), share_, live_after, elsewhere);
    EXPECT_TRUE(any) << any.error().full();
    return any.value_or(false);
  }
  const RowKey t1_{"task", "t1"};
  const RowKey s1_{"step", "s1"};
};

TEST_F(StaleRowsTest, NothingNotedAnswersNothing) {
  EXPECT_FALSE(answer(StaleRows(), {t1_, s1_}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM space_rows"), 0);
}

// A refused arrival, and a row held in another shared project here, leave the space from this
// device: recorded as held there, unless the row is live in the project after all.
TEST_F(StaleRowsTest, RowsToldLeftAreRecordedUnlessLive) {
  StaleRows stale;
  stale.note_refused({"task", "gone"});
  stale.note_refused(t1_);
  EXPECT_TRUE(answer(stale, {t1_, s1_}, {{"task", "moved"}, s1_}));
  EXPECT_TRUE(recorded("task", "gone"));
  EXPECT_TRUE(recorded("task", "moved"));
  EXPECT_FALSE(recorded("task", "t1"));
  EXPECT_FALSE(recorded("step", "s1"));
}

// A row that came back after a departure enters the space again: it is no longer recorded as
// held there, so this device sends it. One that is not live after the page stays as it was.
TEST_F(StaleRowsTest, AReturnedRowEntersAgainOnlyWhenLive) {
  record("task", "t1");
  record("task", "t9");
  StaleRows stale;
  stale.note_return(t1_);
  stale.note_return({"task", "t9"});
  EXPECT_TRUE(answer(stale, {t1_, s1_}));
  EXPECT_FALSE(recorded("task", "t1"));
  EXPECT_TRUE(recorded("task", "t9"));

  StaleRows dead;
  dead.note_return({"task", "t9"});
  EXPECT_FALSE(answer(dead, {t1_, s1_}));
}

// A row of the project dead here by a change newer than the newest "deleted" or departure the
// page brought for it is recorded as held by the space, so that its departure goes.
TEST_F(StaleRowsTest, ARowDeadHereByANewerChangeThanItsArrivalIsRecorded) {
  write(EntityKind::Task, "t3", {{"title", "Weed"}, {"project_id", "p1"}});
  for (const char* id : {"t1", "t2", "t3"}) write(EntityKind::Task, id, {{"deleted", 1}});
  StaleRows stale;
  stale.note_arrival(t1_, at(-60));             // older than its deletion here
  stale.note_arrival({"task", "t2"}, at(-60));  // of another project
  stale.note_arrival({"task", "t3"}, at(-60));
  stale.note_arrival({"task", "t3"}, at(60));  // the newest counts
  stale.note_arrival({"task", "t3"}, at(-30));
  stale.note_arrival(s1_, at(-60));  // live after the page
  EXPECT_TRUE(answer(stale, {s1_}));
  EXPECT_TRUE(recorded("task", "t1"));
  EXPECT_FALSE(recorded("task", "t2"));
  EXPECT_FALSE(recorded("task", "t3"));
  EXPECT_FALSE(recorded("step", "s1"));
}

}  // namespace
}  // namespace brindo::testing
