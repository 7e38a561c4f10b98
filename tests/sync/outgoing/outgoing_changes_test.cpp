#include "sync/outgoing_changes.h"

#include <gtest/gtest.h>

#include "core/store/txn.h"
#include "support/result_asserts.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

// "e i f v" of each change, for one-line comparisons.
std::vector<std::string> brief(const std::vector<RemoteChange>& changes) {
  std::vector<std::string> out;
  for (const auto& c : changes)
    out.push_back(c.e + " " + c.i + " " + c.f + " " + json_compact(c.v));
  return out;
}

class OutgoingTest : public ::testing::Test {
 protected:
  Store& db() { return *store_; }
  void write(EntityKind kind, const std::string& id, const FieldValues& fields,
             TxnKind txn_kind = TxnKind::Do) {
    auto txn = begin_txn(db(), "x", txn_kind).value();
    const bool exists = get_field(db(), kind, id, "created_at").value() != Json();
    if (exists) {
      for (const auto& [f, v] : fields) ASSERT_OK(set_field(txn, kind, id, f, v));
    } else {
      ASSERT_OK(insert_row_with_id(txn, kind, id, fields));
    }
    ASSERT_OK(commit_txn(std::move(txn)));
  }
  OutgoingChanges collect() {
    auto r = collect_outgoing_changes(db(), "abcd1234");
    EXPECT_TRUE(r) << r.error().full();
    return r.value_or(OutgoingChanges{});
  }
  void mark(const OutgoingChanges& out) { ASSERT_OK(mark_changes_synced(db(), out)); }
  std::int64_t max_seq() {
    return db().conn.query_value<std::int64_t>("SELECT MAX(seq) FROM changes").value();
  }

  testing::TempStore store_;
};

TEST_F(OutgoingTest, TheAccountGetsTheNewestUnsyncedChangeOfEveryField) {
  EXPECT_EQ(collect().max_seq, 0);
  write(EntityKind::Context, "c1", {{"name", "one"}, {"created_at", "2026-01-01T00:00:00Z"}});
  write(EntityKind::Context, "c1", {{"name", "two"}});
  write(EntityKind::Context, "c1", {{"name", "three"}}, TxnKind::Space);
  ASSERT_OK(db().conn.execute("UPDATE changes SET new = 'not json' WHERE field = 'created_at'"));
  const auto out = collect();
  EXPECT_EQ(out.max_seq, max_seq());
  EXPECT_EQ(brief(out.account),
            (std::vector<std::string>{"context c1 created_at null", "context c1 deleted 0",
                                      "context c1 name \"three\""}));
  EXPECT_EQ(out.account[1].d, db().device_id);
  EXPECT_TRUE(out.shares.empty());

  mark(out);
  write(EntityKind::Context, "c1", {{"name", "four"}});
  // Marked up to max_seq only: the later change waits for the next run.
  EXPECT_EQ(brief(collect().account), std::vector<std::string>{"context c1 name \"four\""});
}

class ShareBatchTest : public OutgoingTest {
 protected:
  void SetUp() override {
    write(EntityKind::Project, "p1", {{"title", "Shared"}, {"sort", 3}});
    write(EntityKind::Task, "t1",
          {{"title", "Task"}, {"project_id", "p1"}, {"my_day", "2026-01-01"}});
    write(EntityKind::Step, "s1", {{"task_id", "t1"}, {"title", "Step"}});
    write(EntityKind::Area, "ar", {{"title", "Not shared"}});
    write(EntityKind::Share, "space1", {{"project_id", "p1"}, {"space_key", "k"}});
  }
};

TEST_F(ShareBatchTest, ANewShareSendsItsProjectWholeWithoutPrivateFields) {
  const auto out = collect();
  ASSERT_EQ(out.shares.size(), 1u);
  const ShareBatch& batch = out.shares[0];
  EXPECT_EQ(batch.space, "space1");
  EXPECT_EQ(batch.entering,
            (std::vector<RowKey>{{"project", "p1"}, {"step", "s1"}, {"task", "t1"}}));
  EXPECT_TRUE(batch.leaving.empty());
  EXPECT_EQ(brief(batch.changes),
            (std::vector<std::string>{
                "project p1 created_at \"2026-03-05T07:08:09Z\"", "project p1 title \"Shared\"",
                "project p1 deleted 0", "step s1 created_at \"2026-03-05T07:08:09Z\"",
                "step s1 task_id \"t1\"", "step s1 title \"Step\"", "step s1 deleted 0",
                "task t1 created_at \"2026-03-05T07:08:09Z\"", "task t1 title \"Task\"",
                "task t1 project_id \"p1\"", "task t1 deleted 0"}));
  mark(out);

  // Rows already in the space send their changed fields; private ones and space changes stay.
  write(EntityKind::Task, "t1", {{"title", "Renamed"}, {"my_day", "2026-02-02"}});
  write(EntityKind::Step, "s1", {{"title", "From the space"}}, TxnKind::Space);
  write(EntityKind::Project, "p1", {{"sort", 9}});
  const auto next = collect();
  ASSERT_EQ(next.shares.size(), 1u);
  EXPECT_EQ(brief(next.shares[0].changes), std::vector<std::string>{"task t1 title \"Renamed\""});
  EXPECT_EQ(next.account.size(), 4u);
  mark(next);

  write(EntityKind::Project, "p1", {{"sort", 10}});
  EXPECT_TRUE(collect().shares.empty());
}

// A departure and an arrival are stamped from the clock of the move that made them, marked, so
// that whichever device sends them, members order them as the moves were made.
TEST_F(ShareBatchTest, RowsThatLeaveAndComeBackGoUnderTheClockOfTheirMove) {
  mark(collect());
  const auto move_clock = [&] {
    return db()
        .conn
        .query_value<std::string>(
            "SELECT hlc FROM changes WHERE entity = 'task' AND field = 'project_id' "
            "ORDER BY seq DESC LIMIT 1")
        .value();
  };
  write(EntityKind::Task, "t1", {{"project_id", "p2"}});
  const std::string out_clock = move_clock();
  const auto out = collect();
  ASSERT_EQ(out.shares.size(), 1u);
  const ShareBatch& batch = out.shares[0];
  EXPECT_EQ(batch.leaving, (std::vector<RowKey>{{"step", "s1"}, {"task", "t1"}}));
  // The step leaves with its task, saying nothing of its own.
  EXPECT_EQ(brief(batch.changes), (std::vector<std::string>{"task t1 _out \"abcd1234\""}));
  for (const RemoteChange& c : batch.changes) EXPECT_EQ(c.h, out_clock + ".1");
  EXPECT_EQ(batch.changes[0].d, db().device_id);
  mark(out);
  EXPECT_EQ(
      db().conn.query_column<std::string>("SELECT entity FROM space_rows ORDER BY entity").value(),
      std::vector<std::string>{"project"});

  // Back in the project: the task and its step enter again, whole, each with its own "deleted"
  // and an arrival under the clock of the move back.
  write(EntityKind::Task, "t1", {{"project_id", "p1"}});
  const auto back = collect().shares.at(0);
  EXPECT_EQ(back.entering, (std::vector<RowKey>{{"step", "s1"}, {"task", "t1"}}));
  std::vector<std::string> deleted_clocks;
  for (const RemoteChange& c : back.changes)
    if (c.f == "deleted" && c.h.ends_with(".2")) deleted_clocks.push_back(c.h);
  EXPECT_EQ(deleted_clocks, (std::vector<std::string>{move_clock() + ".2", move_clock() + ".2"}));

  // Deleted by a person: the departure says so.
  mark(collect());
  write(EntityKind::Task, "t1", {{"deleted", 1}});
  const auto gone = collect().shares.at(0);
  ASSERT_EQ(gone.changes.size(), 1u);  // the step goes with its task
  EXPECT_TRUE(gone.changes[0].h.ends_with(".3"));
}

}  // namespace
}  // namespace brindo
