/*
 * Tests the two repairs made at program start: moving misfiled tasks out of the Inbox, and turning
 * the automatic list order into stored sort values. Each test fills the fixture's database, runs a
 * fix and checks three traces: the task rows, the transactions and field changes recorded, and the
 * mark in meta that stops the order from being adopted twice. Running a fix again, or after a
 * failure, is part of what is checked.
 */
#include "core/model/startup_fixes.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/store/meta_keys.h"
#include "model_fixture.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

using Ids = std::vector<std::string>;
using testing::n;
using testing::s;

class StartupFixesTest : public testing::ModelTest {
 protected:
  // Gives one "kind label" text per transaction, oldest first, so a test can compare the whole
  // history and notice an extra entry.
  std::vector<std::string> txns() {
    return db()
        .conn.query_column<std::string>("SELECT kind || ' ' || label FROM txns ORDER BY seq")
        .value();
  }
  std::vector<std::string> changes() {
    return db()
        .conn
        .query_column<std::string>(
            "SELECT entity_id || ' ' || field || ' ' || new FROM changes ORDER BY seq")
        .value();
  }
  std::string list_of(const char* id) {
    return db().conn.query_value<std::string>("SELECT list FROM tasks WHERE id = ?1", {id}).value();
  }
  // Empty when the mark has not been written, which differs from any stored value.
  std::optional<std::string> mark() { return meta_get(db(), meta_key::kManualOrder).value(); }
};

TEST_F(StartupFixesTest, InboxTasksWithAProjectOrARuleMoveToNext) {
  task("with_project", {{"list", s("inbox")}, {"project_id", s("P")}});
  // A finished task moves as well: the fix looks at the project or rule, not at whether the task
  // is open. Deletion does keep a task where it is, as the last row shows.
  task("with_rule", {{"list", s("inbox")}, {"recurrence", s("")}, {"status", s("done")}});
  task("plain", {{"list", s("inbox")}});
  task("deleted", {{"list", s("inbox")}, {"project_id", s("P")}, {"deleted", n(1)}});
  auto moved = ASSERT_VALUE(move_project_tasks_out_of_inbox(db()));
  EXPECT_EQ(moved, 2);
  EXPECT_EQ(list_of("with_project"), "next");
  EXPECT_EQ(list_of("with_rule"), "next");
  EXPECT_EQ(list_of("plain"), "inbox");
  EXPECT_EQ(list_of("deleted"), "inbox");
  EXPECT_EQ(txns(), (Ids{"do Move project and repeating tasks out of the Inbox"}));

  // The second run finds nothing to move and must not record an empty transaction, so the count
  // stays at one.
  moved = ASSERT_VALUE(move_project_tasks_out_of_inbox(db()));
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(txns().size(), 1u);
}

TEST_F(StartupFixesTest, InboxFixReadsOnlyTheIndexOfItsOwnCondition) {
  // A scan of every task here made each start wait a third of a second on a large database.
  const auto plan = ASSERT_VALUE(
      db().conn.query_rows(std::string("EXPLAIN QUERY PLAN ") + kMisfiledInboxTasksSql, {},
                           [](const Statement& row) { return row.get<std::string>(3); }));
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan.front(), "SCAN tasks USING INDEX tasks_inbox_misfiled");
}

TEST_F(StartupFixesTest, AdoptsTheAutomaticOrderOnce) {
  // The automatic order is A (important), C (due on the 1st), B (due on the 2nd), then D (no
  // date), numbered from 1. So A goes from 9 to 1, B from 1 to 3 and D from 7 to 4. The finished
  // and deleted tasks get no number.
  task("A", {{"important", n(1)}, {"sort", n(9)}});
  task("B", {{"due", s("2024-05-02")}, {"sort", n(1)}});
  task("C", {{"due", s("2024-05-01")}, {"sort", n(2)}});
  task("D", {{"sort", n(7)}});
  task("done", {{"status", s("done")}, {"sort", n(50)}});
  task("gone", {{"deleted", n(1)}, {"sort", n(60)}});
  auto adopted = ASSERT_VALUE(adopt_manual_order(db()));
  EXPECT_EQ(adopted, 3);
  EXPECT_EQ(changes(), (Ids{"A sort 1", "B sort 3", "D sort 4"}));  // C already holds 2
  EXPECT_EQ(txns(), (Ids{"do Keep the list order as your own order"}));
  EXPECT_EQ(mark(), "1");

  exec("DROP TABLE tasks");  // a marked device reads nothing else
  adopted = ASSERT_VALUE(adopt_manual_order(db()));
  EXPECT_EQ(adopted, 0);
}

TEST_F(StartupFixesTest, AFirstStartWithoutTasksStillMarks) {
  // The row starts with another value, and the run must still end with "1" although there is no
  // task to number and no transaction to record.
  exec("INSERT INTO meta (key, value) VALUES ('manual_order', 'yes')");
  auto adopted = adopt_manual_order(db());
  ASSERT_TRUE(adopted);
  EXPECT_EQ(*adopted, 0);
  EXPECT_TRUE(txns().empty());
  EXPECT_EQ(mark(), "1");
}

TEST_F(StartupFixesTest, ErrorsGoToOneLineEachAndLeaveTheMarkUnset) {
  // Without the table both fixes fail. The two lines expected below show that the first failure
  // doesn't stop the second fix, and the unset mark lets a later start try again.
  exec("ALTER TABLE tasks RENAME TO old_tasks");
  std::ostringstream err;
  run_startup_fixes(db(), err);
  EXPECT_EQ(err.str(),
            "moving tasks out of the Inbox: no such table: tasks\n"
            "adopting the list order: no such table: tasks\n");
  EXPECT_EQ(mark(), std::nullopt);

  exec("ALTER TABLE old_tasks RENAME TO tasks");
  // One task needs both repairs: it is in the Inbox with a project, and its sort of 5 must become
  // 1 as the only task. This gives two transactions, with the Inbox move first.
  task("T", {{"list", s("inbox")}, {"project_id", s("P")}, {"sort", n(5)}});
  std::ostringstream quiet;
  run_startup_fixes(db(), quiet);
  EXPECT_EQ(quiet.str(), "");
  EXPECT_EQ(txns(), (Ids{"do Move project and repeating tasks out of the Inbox",
                         "do Keep the list order as your own order"}));
}

}  // namespace
}  // namespace brindo
