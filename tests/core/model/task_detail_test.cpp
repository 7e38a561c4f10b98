/*
 * Exercises task_detail, which gathers a task with its steps, contexts, completion history and
 * attachments, and the JSON made from the result. Rows are put straight into the tables, so
 * deleted parts, ties and values of the wrong type are easy to set up. The tests then check the
 * order and limits of each part, what is left out, and which bad data is tolerated or reported.
 */
#include "core/model/task_detail.h"

#include <gtest/gtest.h>

#include "model_fixture.h"

namespace brindo {
namespace {

using testing::n;
using testing::s;

class TaskDetailTest : public testing::ModelTest {
 protected:
  // On failure this records the error and returns an empty detail, so the test carries on without
  // reading a value that is not there.
  TaskDetail must(const std::string& id) {
    auto d = task_detail(db(), id);
    EXPECT_TRUE(d) << d.error().full();
    return d ? std::move(*d) : TaskDetail{};
  }
};

TEST_F(TaskDetailTest, BareTaskInJson) {
  task("T", {{"notes", s("n")}, {"created_at", s("2030-01-01T00:00:00Z")}});
  auto j = to_json(must("T"));
  // Without the nested row the dump shows only the detail's own keys: their order, null for absent
  // values and an empty array for absent parts.
  j.erase("row");
  EXPECT_EQ(
      j.dump(),
      R"({"notes":"n","reminder_at":null,"recurrence":null,"context_ids":[],"steps":[],)"
      R"("history":[],"history_total":0,"created_at":"2030-01-01T00:00:00Z","attachments":[]})");
  EXPECT_EQ(to_json(must("T")).begin().key(), "row");
}

TEST_F(TaskDetailTest, FullTaskLeavesDeletedPartsOut) {
  // The task itself is marked deleted and is still returned; the flag only filters its parts.
  task("T", {{"recurrence", s(R"({"kind":"weekly","interval":2,"daysOfWeek":["monday"]})")},
             {"reminder_at", s("2030-01-02T09:00")},
             {"deleted", n(1)},
             {"status", s("done")}});
  put("task_contexts", "T:C1", {{"task_id", s("T")}, {"context_id", s("C1")}});
  put("task_contexts", "T:C2", {{"task_id", s("T")}, {"context_id", s("C2")}, {"deleted", n(1)}});
  // The steps go in out of order. s1 and s2 tie on sort 1 and are told apart by created_at, while
  // s3 comes last for its sort of 2 in spite of its early created_at.
  put("steps", "s3",
      {{"task_id", s("T")},
       {"title", s("third")},
       {"sort", n(2)},
       {"created_at", s("2030-01-01T00:00:00Z")}});
  put("steps", "s2",
      {{"task_id", s("T")},
       {"title", s("second")},
       {"sort", n(1)},
       {"created_at", s("2030-01-02T00:00:00Z")},
       {"done", n(1)}});
  // A done that holds text reads as false and does not fail the load.
  put("steps", "s1",
      {{"task_id", s("T")},
       {"title", s("first")},
       {"sort", n(1)},
       {"created_at", s("2030-01-01T00:00:00Z")},
       {"done", s("x")}});
  put("steps", "s0", {{"task_id", s("T")}, {"title", s("gone")}, {"deleted", n(1)}});
  // The first 28 completions get one day each, 1 to 28 February, and the other 17 have no
  // completed_at. Newest first with nulls last and a limit of 30, entries 0 to 27 are dated and
  // the last two are null.
  for (int i = 0; i < 45; ++i) {
    char at[32];
    std::snprintf(at, sizeof at, "2030-02-%02dT00:00:00Z", 1 + i % 28);
    put("completions", "c" + std::to_string(i),
        {{"task_id", s("T")},
         {"completed_at", i < 28 ? SqlValue(std::string(at)) : SqlValue()},
         {"due", s("2030-01-01")}});
  }
  // If deleted completions were counted, this one would head the history and make the total 46.
  put("completions", "cx",
      {{"task_id", s("T")}, {"completed_at", s("2099-01-01")}, {"deleted", n(1)}});
  // Both attachments have the same created_at, so the id decides and a1 comes out first.
  put("attachments", "a2",
      {{"task_id", s("T")},
       {"name", s("b.txt")},
       {"size", n(3)},
       {"created_at", s("2030-01-01T00:00:00Z")}});
  put("attachments", "a1",
      {{"task_id", s("T")},
       {"name", s("a.txt")},
       {"size", n(5)},
       {"created_at", s("2030-01-01T00:00:00Z")}});
  put("attachments", "a0", {{"task_id", s("T")}, {"name", s("0.txt")}, {"deleted", n(1)}});

  auto d = must("T");
  EXPECT_EQ(d.row.id, "T");
  EXPECT_EQ(d.row.status, "done");
  EXPECT_EQ(d.row.repeats, "every 2 weeks on mon");
  EXPECT_EQ(d.reminder_at, "2030-01-02T09:00");
  auto j = to_json(d);
  EXPECT_EQ(j["recurrence"].dump(), R"({"kind":"weekly","interval":2,"daysOfWeek":["monday"]})");
  EXPECT_EQ(j["context_ids"].dump(), R"(["C1"])");
  EXPECT_EQ(j["steps"].dump(),
            R"([{"id":"s1","title":"first","done":false,"created_at":"2030-01-01T00:00:00Z"},)"
            R"({"id":"s2","title":"second","done":true,"created_at":"2030-01-02T00:00:00Z"},)"
            R"({"id":"s3","title":"third","done":false,"created_at":"2030-01-01T00:00:00Z"}])");
  ASSERT_EQ(d.history.size(), 30u);
  // The total counts all live completions, not just the 30 returned.
  EXPECT_EQ(d.history_total, 45);
  EXPECT_EQ(d.history.front().completed_at, "2030-02-28T00:00:00Z");
  EXPECT_EQ(d.history[27].completed_at, "2030-02-01T00:00:00Z");
  EXPECT_EQ(d.history.back().completed_at, std::nullopt);
  EXPECT_EQ(j["history"][0].dump(),
            R"({"completed_at":"2030-02-28T00:00:00Z","due":"2030-01-01"})");
  EXPECT_EQ(j["attachments"].dump(),
            R"([{"id":"a1","name":"a.txt","size":5,"created_at":"2030-01-01T00:00:00Z"},)"
            R"({"id":"a2","name":"b.txt","size":3,"created_at":"2030-01-01T00:00:00Z"}])");
}

TEST_F(TaskDetailTest, UnreadableRuleIsNoRuleAndMissingTaskFails) {
  // Text that cannot be read as a rule gives no recurrence, and the task still loads.
  task("T", {{"recurrence", s("")}});
  EXPECT_EQ(must("T").recurrence, std::nullopt);

  auto missing = task_detail(db(), "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().full(), "Query returned no rows");

  // SQLite keeps a blob as a blob even in a text column, and the strict read then fails. The index
  // in the message is the column's place in the select, counted from 0, so inserting a column
  // before reminder_at changes the expected text.
  exec("UPDATE tasks SET reminder_at = x'07'");
  auto bad = task_detail(db(), "T");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().full(), "Invalid column type Blob at index: 20, name: reminder_at");
}

}  // namespace
}  // namespace brindo
