/*
 * Exercises the query behind task rows and the values it works out: effective list, whether a task
 * is up, area and project, contexts, step counts and repeat text. The select is written with plain
 * list columns, apply_effective_list swaps in the SQL for the effective list, and
 * collect_task_rows turns the result into TaskRow values. The database tests insert rows directly
 * and read them back along this path. The rewrite has to run exactly once, on the finished SQL
 * text.
 */
#include "core/model/task_row.h"

#include <gtest/gtest.h>

#include "model_fixture.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

using testing::Cols;
using testing::n;
using testing::s;

class TaskRowTest : public testing::ModelTest {
 protected:
  // The filter is added before the rewrite, so the whole statement passes through it once.
  // Anything but a single row becomes an error, which also keeps rows[0] in range when the id is
  // unknown.
  Result<TaskRow> row(const std::string& id) {
    auto stmt = db().conn.prepare(apply_effective_list(task_row_select() + " WHERE t.id = ?1"));
    if (!stmt) return std::unexpected(stmt.error());
    auto rows = BRINDO_TRY(collect_task_rows(*stmt, {id}));
    if (rows.size() != 1) return fail("expected one row");
    return rows[0];
  }
  TaskRow must(const std::string& id) {
    auto r = row(id);
    EXPECT_TRUE(r) << r.error().full();
    return r ? *r : TaskRow{};
  }
  // Makes a task in project P, on list next unless the caller names a list. The check avoids
  // giving the list column twice. Callers later use the title as the id.
  void project_task(const char* title, Cols extra) {
    Cols cols = extra;
    auto has = [&](const char* name) {
      for (auto& c : extra)
        if (c.first == name) return true;
      return false;
    };
    if (!has("list")) cols.emplace_back("list", s("next"));
    cols.emplace_back("project_id", s("P"));
    task(title, cols);
  }
};

TEST(TaskRowText, RewriteReplacesBothAliasesOnce) {
  // The fixed lengths make an edit to either SQL snippet show up here.
  EXPECT_EQ(kEffectiveListT.size(), 166u);
  EXPECT_EQ(kEffectiveListO.size(), 166u);
  EXPECT_EQ(apply_effective_list("x t.list y o.list z"),
            "x " + std::string(kEffectiveListT) + " y " + std::string(kEffectiveListO) + " z");
  const auto twice = apply_effective_list(apply_effective_list("t.list"));
  // The inserted SQL contains a list alias itself, so a second pass expands it again.
  EXPECT_NE(twice, std::string(kEffectiveListT));  // the rewrite is not idempotent by design
  // The split is at each single space and keeps empty pieces: two spaces in a row give an empty
  // name between them, and an empty text gives one empty name.
  EXPECT_EQ(split_context_names("a  b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(split_context_names(""), (std::vector<std::string>{""}));
}

TEST_F(TaskRowTest, AListOnlyANewerVersionKnowsReadsAsStored) {
  project_task("T", {{"list", s("later")}});
  const TaskRow r = must("T");
  // An unknown list keeps its stored name, so it can be shown and passed on unchanged.
  EXPECT_FALSE(r.list.known());
  EXPECT_EQ(r.list.name(), "later");
  EXPECT_EQ(to_json(r)["list"], "later");
}

struct UpCase {
  const char* name;
  std::vector<std::pair<const char*, Cols>> tasks;  // all in project P, list next
  std::vector<const char*> up;                      // the titles that read up
};

TEST_F(TaskRowTest, NextActionRule) {
  // Within a project, the first candidate by sort, then created_at, then id is up and blocks those
  // after it: A at sort 1 blocks B at 2. Setting later to 0 marks a task, which puts it ahead of
  // the order. In the last four cases the tasks at sort 1 are no candidates, because of a date, a
  // later start, another assignee or their state, so B is up too.
  const std::vector<UpCase> cases = {
      {"smaller sort first", {{"A", {{"sort", n(1)}}}, {"B", {{"sort", n(2)}}}}, {"A"}},
      {"equal sort and created_at: smaller id",
       {{"B", {{"sort", n(1)}}}, {"A", {{"sort", n(1)}}}},
       {"A"}},
      {"equal sort: earlier created_at",
       {{"A", {{"sort", n(1)}, {"created_at", s("2030-01-02T00:00:00Z")}}},
        {"B", {{"sort", n(1)}}}},
       {"B"}},
      {"a marked task wins over earlier ones",
       {{"A", {{"sort", n(1)}}}, {"B", {{"sort", n(2)}, {"later", n(0)}}}},
       {"B"}},
      {"dated tasks are always up and never block",
       {{"A", {{"sort", n(1)}, {"due", s("2030-01-01")}}}, {"B", {{"sort", n(2)}}}},
       {"A", "B"}},
      {"a candidate starting later does not block",
       {{"A", {{"sort", n(1)}, {"defer_until", s("2999-01-01")}}}, {"B", {{"sort", n(2)}}}},
       {"A", "B"}},
      {"a candidate given to someone else does not block",
       {{"A", {{"sort", n(1)}, {"assignee", s("X")}}}, {"B", {{"sort", n(2)}}}},
       {"A", "B"}},
      {"someday, done and deleted tasks do not block",
       {{"A", {{"sort", n(1)}, {"list", s("someday")}}},
        {"C", {{"sort", n(1)}, {"status", s("done")}}},
        {"D", {{"sort", n(1)}, {"deleted", n(1)}}},
        {"B", {{"sort", n(2)}}}},
       {"A", "B", "C", "D"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases reuse ids such as A and B in the same project, so rows left from the previous case
    // would clash or block.
    exec("DELETE FROM tasks");
    for (auto& [title, cols] : c.tasks) project_task(title, cols);
    std::vector<std::string> up;
    for (auto& [title, _] : c.tasks)
      if (must(title).up) up.push_back(title);
    // The expected titles are listed alphabetically, while the tasks are in order of insertion.
    std::sort(up.begin(), up.end());
    EXPECT_EQ(up, std::vector<std::string>(c.up.begin(), c.up.end()));
  }
  exec("DELETE FROM tasks");
  // Without a project there is nothing to wait behind, so even a task with later set reads as up.
  task("loose", {{"later", n(1)}});
  EXPECT_TRUE(must("loose").up);
}

TEST_F(TaskRowTest, GivenToAnotherMember) {
  put("members", "P:X", {{"project_id", s("P")}, {"person", s("X")}, {"name", s("Ann")}});
  project_task("T", {{"assignee", s("X")}, {"waiting_for", s("stored")}});
  // A task with an assignee reads as waiting for that member, by name. The stored list next and
  // the stored waiting_for are hidden, not overwritten.
  auto r = must("T");
  EXPECT_EQ(r.list.name(), "waiting");
  EXPECT_EQ(r.waiting_for, "Ann");
  EXPECT_EQ(r.assignee, "X");

  exec("INSERT INTO meta (key, value) VALUES ('person', 'Y')");
  EXPECT_EQ(must("T").list.name(), "waiting");
  // While person in meta is absent or is someone else (Y), the task counts as given away. Once it
  // equals the assignee X, the stored list and waiting_for come through again.
  exec("UPDATE meta SET value = 'X' WHERE key = 'person'");
  r = must("T");
  EXPECT_EQ(r.list.name(), "next");
  EXPECT_EQ(r.waiting_for, "stored");

  exec(
      "DELETE FROM meta WHERE key = 'person'; UPDATE members SET deleted = 1;"
      "UPDATE tasks SET waiting_for = NULL");
  // Neither a live member nor a stored text is left to name, so waiting_for is null. The list
  // still reads waiting, because that depends on the assignee and not on the member row.
  r = must("T");
  EXPECT_EQ(r.list.name(), "waiting");
  EXPECT_EQ(r.waiting_for, std::nullopt);

  // An empty assignee counts as none and reads back as null.
  exec("UPDATE tasks SET assignee = ''");
  r = must("T");
  EXPECT_EQ(r.list.name(), "next");
  EXPECT_EQ(r.assignee, std::nullopt);
}

TEST_F(TaskRowTest, AreaAndProject) {
  put("areas", "A", {{"title", s("Home")}});
  put("areas", "B", {{"title", s("Work")}});
  put("projects", "P", {{"title", s("Plan")}});  // no area
  task("in_project", {{"project_id", s("P")}, {"area_id", s("A")}});
  // The project decides the area even when it has none itself: the task's own area A is ignored
  // and both area fields are null.
  auto r = must("in_project");
  EXPECT_EQ(r.project, "Plan");
  EXPECT_EQ(r.area_id, std::nullopt);
  EXPECT_EQ(r.area, std::nullopt);

  exec("UPDATE projects SET area_id = 'B'");
  r = must("in_project");
  EXPECT_EQ(r.area_id, "B");
  EXPECT_EQ(r.area, "Work");

  // A deleted project keeps its id in the row but loses its title, and it no longer decides the
  // area, so the task's own A replaces the project's B.
  exec("UPDATE projects SET deleted = 1");
  r = must("in_project");
  EXPECT_EQ(r.project_id, "P");
  EXPECT_EQ(r.project, std::nullopt);
  EXPECT_EQ(r.area_id, "A");
  EXPECT_EQ(r.area, "Home");

  // Areas follow the same pattern: the id stays and the title goes.
  exec("UPDATE areas SET deleted = 1 WHERE id = 'A'");
  r = must("in_project");
  EXPECT_EQ(r.area_id, "A");
  EXPECT_EQ(r.area, std::nullopt);
}

TEST_F(TaskRowTest, ContextsStepsNotesAndRule) {
  put("contexts", "C1", {{"name", s("at desk")}});
  put("contexts", "C2", {{"name", s("phone")}});
  put("contexts", "C3", {{"name", s("gone")}, {"deleted", n(1)}});
  put("contexts", "C4", {{"name", s("unlinked")}});
  // Notes made of a single space still count as notes, while a recurrence that is not a rule gives
  // no repeats.
  task("T", {{"notes", s(" ")}, {"recurrence", s("not a rule")}});
  task("bare", {});
  // C3 is a deleted context with a live link and C4 a live context with a deleted link. Either
  // flag alone must keep the name out.
  for (auto [id, c, del] :
       {std::tuple{"T:C1", "C1", 0}, {"T:C2", "C2", 0}, {"T:C3", "C3", 0}, {"T:C4", "C4", 1}})
    put("task_contexts", id, {{"task_id", s("T")}, {"context_id", s(c)}, {"deleted", n(del)}});
  // Two steps are live and one of them is done. s3 is done but deleted and counts in neither
  // number.
  for (auto [id, done, del] : {std::tuple{"s1", 1, 0}, {"s2", 0, 0}, {"s3", 1, 1}})
    put("steps", id, {{"task_id", s("T")}, {"done", n(done)}, {"deleted", n(del)}});

  auto r = must("T");
  // Context names come back split at spaces, so "at desk" arrives as two entries. They are sorted
  // here because the test does not rely on their order.
  auto names = r.contexts;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"at", "desk", "phone"}));
  EXPECT_EQ(r.steps_total, 2);
  EXPECT_EQ(r.steps_done, 1);
  EXPECT_TRUE(r.has_notes);
  EXPECT_EQ(r.repeats, std::nullopt);

  // The space after the JSON is deliberate: the rule must still parse.
  exec(R"(UPDATE tasks SET recurrence = '{"kind":"daily","interval":3} ' WHERE id = 'T')");
  EXPECT_EQ(must("T").repeats, "every 3 days");

  auto bare = must("bare");
  EXPECT_TRUE(bare.contexts.empty());
  EXPECT_FALSE(bare.has_notes);
  EXPECT_EQ(bare.repeats, std::nullopt);
  EXPECT_EQ(bare.steps_total, 0);
}

// A task row counts its steps and done steps in one subquery; every stored `done` and
// `deleted` must count as in a count(*) of its own.
TEST_F(TaskRowTest, StepCountsOfOddStoredValues) {
  struct Case {
    const char* task;
    std::vector<std::pair<const char*, const char*>> steps;  // done, deleted (SQL literals)
  };
  // In "odd done", '1' and 1.0 count as done while 2, 'yes' and the blob do not, giving 5 steps
  // with 2 done. In "odd deleted", only '0' and 0.0 count as not deleted, which leaves 2 steps,
  // both done.
  const std::vector<Case> cases = {
      {"none", {}},
      {"plain", {{"1", "0"}, {"0", "0"}, {"1", "1"}}},
      {"odd done", {{"'1'", "0"}, {"1.0", "0"}, {"2", "0"}, {"'yes'", "0"}, {"x'01'", "0"}}},
      {"odd deleted", {{"1", "'0'"}, {"1", "0.0"}, {"1", "'no'"}, {"0", "x'00'"}, {"1", "-1"}}},
  };
  int n_step = 0;
  for (const auto& c : cases) {
    task(c.task, {});
    for (const auto& [done, deleted] : c.steps)
      exec("INSERT INTO steps (id, task_id, done, deleted) VALUES ('s" + std::to_string(n_step++) +
           "', (SELECT id FROM tasks WHERE title = '" + c.task + "'), " + done + ", " + deleted +
           ")");
  }
  task("many", {});
  // Every seventh step is deleted, 100 of 700, which leaves 600. Of the 234 done steps, the 34
  // whose number divides by 21 are among the deleted, which leaves 200.
  for (int i = 0; i < 700; ++i)
    exec("INSERT INTO steps (id, task_id, done, deleted) VALUES ('m" + std::to_string(i) +
         "', (SELECT id FROM tasks WHERE title = 'many'), " + std::to_string(i % 3 == 0) + ", " +
         std::to_string(i % 7 == 0) + ")");

  // All tasks are read by one statement, so a count that ran over from one task into the next
  // would show.
  auto stmt = db().conn.prepare(apply_effective_list(task_row_select() + " ORDER BY t.title"));
  ASSERT_TRUE(stmt);
  const auto rows = ASSERT_VALUE(collect_task_rows(*stmt, {}));
  ASSERT_EQ(rows.size(), cases.size() + 1);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.title);
    // Counts the same steps with a plain query of its own. A failed query gives -1, which no real
    // count can match, so it cannot pass unnoticed.
    auto count = [&](const char* done) {
      return db()
          .conn
          .query_value<std::int64_t>(std::string("SELECT count(*) FROM steps WHERE task_id = ?1 "
                                                 "AND deleted = 0") +
                                         done,
                                     {r.id})
          .value_or(-1);
    };
    EXPECT_EQ(r.steps_total, count(""));
    EXPECT_EQ(r.steps_done, count(" AND done = 1"));
  }
  // many, none, odd deleted, odd done, plain.
  std::vector<std::pair<std::int64_t, std::int64_t>> counts;
  // The fixed numbers guard against both queries being wrong in the same way.
  for (const auto& r : rows) counts.emplace_back(r.steps_total, r.steps_done);
  EXPECT_EQ(counts, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                        {600, 200}, {0, 0}, {2, 2}, {5, 2}, {2, 1}}));
}

TEST_F(TaskRowTest, FlagsReadLenientlyOtherColumnsStrictly) {
  // Text and a real number in a flag column read as false without an error, and the integer 7
  // reads as true.
  task("T", {{"important", s("yes")}, {"urgent", 1.5}, {"later", n(7)}});
  auto r = must("T");
  EXPECT_FALSE(r.important);
  EXPECT_FALSE(r.urgent);
  EXPECT_TRUE(r.later);

  // One blob in a strict column fails the whole row. The message gives the position in the select,
  // counted from 0, so moving columns changes this text.
  exec("UPDATE tasks SET due = x'00'");
  auto bad = row("T");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "Invalid column type Blob at index: 8, name: due");
}

TEST_F(TaskRowTest, JsonKeysInFieldOrder) {
  task("T", {{"list", s("next")}, {"important", n(1)}});
  auto j = to_json(must("T"));
  std::vector<std::string> keys;
  for (auto& [k, _] : j.items()) keys.push_back(k);
  // Counted from 0, due stands at 8, the same as its column index in the error message of the test
  // before. Keys and columns have to be kept in step when a field is added.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "id",          "title",       "list",       "status",       "area_id",
                      "area",        "project_id",  "project",    "due",          "defer_until",
                      "my_day",      "waiting_for", "important",  "repeats",      "contexts",
                      "has_notes",   "steps_total", "steps_done", "completed_at", "created_at",
                      "reminder_at", "later",       "up",         "urgent",       "assignee"}));
  EXPECT_EQ(j["important"], true);
  // Absent values stay in the JSON as null, an empty array or 0, so each key is there even for a
  // nearly empty task.
  EXPECT_EQ(j["contexts"], Json::array());
  EXPECT_EQ(j["due"], nullptr);
  EXPECT_EQ(j["steps_total"], 0);
}

}  // namespace
}  // namespace brindo
