/*
 * Checks how manual ordering is stored. The reorder calls for tasks and projects hand out the sort
 * values that the listed rows already hold, so rows outside the list keep their places; app_order
 * does the same with an order it works out itself. Today is different and gets plain positions in
 * today_sort. Rows are inserted straight into the tables, so the transaction labels come from the
 * calls under test alone.
 */
#include "core/model/ordering.h"

#include <gtest/gtest.h>

#include "model_fixture.h"

namespace brindo {
namespace {

using Ids = std::vector<std::string>;
using testing::n;
using testing::s;

class OrderingTest : public testing::ModelTest {
 protected:
  // Column and table names can't be bound as SQL parameters, so they are joined into the text,
  // while the id is bound.
  double sort_of(const std::string& id, const char* column = "sort", const char* table = "tasks") {
    return db()
        .conn
        .query_value<double>(std::string("SELECT ") + column + " FROM " + table + " WHERE id = ?1",
                             {id})
        .value();
  }
  std::int64_t later_of(const std::string& id) {
    return db().conn.query_value<std::int64_t>("SELECT later FROM tasks WHERE id = ?1", {id}).value();
  }
  std::vector<std::string> labels() {
    return db().conn.query_column<std::string>("SELECT label FROM txns ORDER BY seq").value();
  }
};

// Entry i of both vectors belongs to task ti, so they must have the same length.
struct SlotCase {
  const char* name;
  std::vector<double> sorts;  // of tasks t0, t1, ... listed in that order
  std::vector<double> expected;
};

TEST_F(OrderingTest, ListedTasksTradeTheirSlots) {
  // The values are sorted and dealt out in list order: {5, 3} becomes 3 for t0 and 5 for t1. A
  // value that doesn't exceed the one before it is raised by 0.001, so {1, 1, 0.5} gives 0.5, 1,
  // 1.001 and no two tasks tie.
  const std::vector<SlotCase> cases = {
      {"swap", {5, 3}, {3, 5}},
      {"equal values are spread", {1, 1, 0.5}, {0.5, 1, 1.001}},
      {"imported zeros", {0, 0, 0}, {0, 0.001, 0.002}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the tasks lets the ids t0, t1 and so on be used again. The transactions stay, so
    // three labels have gathered by the end.
    exec("DELETE FROM tasks");
    Ids ids;
    for (std::size_t i = 0; i < c.sorts.size(); ++i) {
      ids.push_back("t" + std::to_string(i));
      task(ids.back(), {{"sort", c.sorts[i]}});
    }
    ASSERT_OK(reorder(db(), ids));
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_DOUBLE_EQ(sort_of(ids[i]), c.expected[i]);
  }
  EXPECT_EQ(labels(), (Ids{"Reorder", "Reorder", "Reorder"}));
}

TEST_F(OrderingTest, ShortListsAndMissingIdsWriteNothing) {
  task("a", {{"sort", n(2)}});
  task("b", {{"sort", n(1)}});
  put("projects", "p", {{"sort", n(1)}});
  ASSERT_OK(reorder(db(), Ids{"a"}));
  ASSERT_OK(reorder(db(), Ids{}));
  ASSERT_OK(reorder_projects(db(), Ids{"p"}));
  ASSERT_OK(reorder_today(db(), Ids{"a"}));
  EXPECT_TRUE(labels().empty());

  // With valid ids, "a" would have taken the lowest slot, 1. That it still holds 2 at the end
  // shows that one missing id stops the whole reorder.
  auto st = reorder(db(), Ids{"a", "nope", "b"});
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().full(), "Query returned no rows");
  auto today = reorder_today(db(), Ids{"a", "nope"});
  ASSERT_FALSE(today);
  EXPECT_NE(today.error().full().find("does not exist"), std::string::npos);
  EXPECT_TRUE(labels().empty());
  EXPECT_DOUBLE_EQ(sort_of("a"), 2);
}

TEST_F(OrderingTest, DraggingTheNextActionPastALooseTaskMarksIt) {
  for (auto [id, sort] : {std::pair{"X", 1}, {"Y", 2}, {"Z", 3}})
    task(id, {{"list", s("next")}, {"project_id", s("P")}, {"sort", n(sort)}});
  task("L", {{"list", s("next")}, {"sort", n(10)}});
  // The two tasks trade slots 1 and 10, so X lands behind Y at 2 and Z at 3, although it was first
  // in its project. X must then have later at 0, while L, which has no project, has 1.
  ASSERT_OK(reorder(db(), Ids{"L", "X"}));
  EXPECT_DOUBLE_EQ(sort_of("L"), 1);
  EXPECT_DOUBLE_EQ(sort_of("X"), 10);
  EXPECT_EQ(later_of("X"), 0);
  EXPECT_EQ(later_of("L"), 1);

  // In the project's own view every open undated task is listed: nothing is watched.
  exec("UPDATE tasks SET later = 1");
  ASSERT_OK(reorder(db(), Ids{"Z", "Y", "X"}));
  for (auto id : {"X", "Y", "Z"}) EXPECT_EQ(later_of(id), 1);
  // The slots are now 2 for Y, 3 for Z and 10 for X; Z is listed first and takes the lowest.
  EXPECT_DOUBLE_EQ(sort_of("Z"), 2);
}

TEST_F(OrderingTest, BackToAppOrder) {
  put("projects", "P", {{"title", s("Plan")}});
  task("plain_first", {{"project_id", s("P")}, {"sort", n(1)}});
  task("dated", {{"project_id", s("P")}, {"due", s("2030-01-05")}, {"sort", n(2)}});
  task("done", {{"project_id", s("P")}, {"status", s("done")}, {"sort", n(3)}});
  task("plain_second", {{"project_id", s("P")}, {"sort", n(4)}});
  task("starred", {{"project_id", s("P")}, {"important", n(1)}, {"sort", n(5)}});
  task("dated_earlier", {{"project_id", s("P")}, {"due", s("2030-01-01")}, {"sort", n(6)}});
  ASSERT_OK(app_order(db(), View::project("P"), "2030-01-10"));
  EXPECT_EQ(labels(), (Ids{"Back to app order"}));
  // The starred task comes first, then dated tasks by due day, then the plain ones in their
  // existing order. The finished task takes no part, so its slot 3 is missing from the values
  // shared out.
  const Ids expected = {"starred", "dated_earlier", "dated", "plain_first", "plain_second"};
  const std::vector<double> slots = {1, 2, 4, 5, 6};
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_DOUBLE_EQ(sort_of(expected[i]), slots[i]);
  EXPECT_DOUBLE_EQ(sort_of("done"), 3);

  exec("UPDATE tasks SET status = 'done' WHERE id <> 'plain_first'");
  // With one open task left there is nothing to trade, so no second transaction is written.
  ASSERT_OK(app_order(db(), View::project("P"), "2030-01-10"));
  EXPECT_EQ(labels().size(), 1u);
}

TEST_F(OrderingTest, ProjectsAndToday) {
  put("projects", "a", {{"sort", n(3)}});
  put("projects", "b", {{"sort", n(1)}});
  ASSERT_OK(reorder_projects(db(), Ids{"a", "b"}));
  EXPECT_DOUBLE_EQ(sort_of("a", "sort", "projects"), 1);
  EXPECT_DOUBLE_EQ(sort_of("b", "sort", "projects"), 3);

  task("x", {});
  task("y", {{"today_sort", 7.5}});
  task("z", {{"today_sort", n(9)}});
  // Positions count from 1 and the last mention of a repeated id wins: y is first and third, so it
  // ends at 3 with x at 2. The unlisted z keeps its 9.
  ASSERT_OK(reorder_today(db(), Ids{"y", "x", "y"}));
  EXPECT_DOUBLE_EQ(sort_of("x", "today_sort"), 2);
  EXPECT_DOUBLE_EQ(sort_of("y", "today_sort"), 3);
  EXPECT_DOUBLE_EQ(sort_of("z", "today_sort"), 9);
  EXPECT_EQ(labels(), (Ids{"Reorder projects", "Reorder Today"}));
}

}  // namespace
}  // namespace brindo
