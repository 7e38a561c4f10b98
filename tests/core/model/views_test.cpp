/*
 * Checks the task lists, their counts and the sidebar rows against answers worked out by hand for
 * one small database. SetUp fills that database before each test, and a test that needs another
 * state changes it with put or exec before reading. Many tests repeat the same expectation for
 * ReadPath::Fast and ReadPath::Plain, so the two ways of reading must agree. The seeded tasks are
 * shared: changing one row can move several expected lists, the view counts and the open totals of
 * areas, contexts and projects together.
 */
#include "core/model/views.h"

#include <gtest/gtest.h>

#include "core/model/counts.h"
#include "core/model/sidebar.h"
#include "model_fixture.h"
#include "read_paths.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

using testing::Cols;

// The reads take the day as an argument, so the expected lists hold whenever the tests are run.
constexpr const char* kDay = "2030-01-10";
const SqlValue kYesterday = std::string("2030-01-09");
const SqlValue kTomorrow = std::string("2030-01-11");
const SqlValue kLongAgo = std::string("2000-01-01");
const SqlValue kFarAhead = std::string("2999-01-01");
using testing::n;
using testing::s;

// A dozen and a half tasks around the day 2030-01-10, each named after what it shows.
class ViewsTest : public testing::ModelTest {
 protected:
  void SetUp() override {
    // The titles mix upper and lower case on purpose: sidebar order is apple, Banana, cherry,
    // while a plain byte order would put Banana first. A4 is deleted and must not appear.
    put("areas", "A1", {{"title", s("Banana")}});
    put("areas", "A2", {{"title", s("apple")}});
    put("areas", "A3", {{"title", s("cherry")}, {"icon", s("c")}});
    put("areas", "A4", {{"title", s("aardvark")}, {"deleted", n(1)}});
    // Sort values and status pull against each other: P2 has a lower sort than P4 but is someday,
    // and is expected after it. P3 is deleted and P5 is done, so P5 shows only when finished
    // projects are asked for.
    put("projects", "P1", {{"title", s("Alpha")}, {"area_id", s("A1")}, {"sort", n(1)}});
    put("projects", "P2", {{"title", s("Beta")}, {"status", s("someday")}, {"sort", n(2)}});
    put("projects", "P3", {{"title", s("Deleted")}, {"status", s("someday")}, {"deleted", n(1)}});
    put("projects", "P4", {{"title", s("Gamma")}, {"sort", n(4)}, {"icon", s("g")}});
    put("projects", "P5",
        {{"title", s("Delta")}, {"status", s("done")}, {"completed_at", s("2029-01-01T00:00:00Z")}});
    put("contexts", "C1", {{"name", s("work")}, {"sort", n(1)}});
    put("contexts", "C2", {{"name", s("home")}, {"sort", n(2)}});
    put("members", "P1:X", {{"project_id", s("P1")}, {"person", s("X")}, {"name", s("Ann")}});

    task("inbox", {{"list", s("inbox")}, {"sort", n(1)}});
    task("future", {{"list", s("next")}, {"defer_until", kFarAhead}, {"sort", n(2)}});
    task("started", {{"list", s("next")}, {"defer_until", kLongAgo}, {"sort", n(3)}});
    task("p1_first", {{"list", s("next")}, {"project_id", s("P1")}, {"sort", n(4)}});
    // Its defer date has passed, as for "started", yet it is expected in neither Today, Next nor
    // the C1 view, because p1_first comes before it in the same project. Scheduled, the area and
    // the project still list it.
    task("p1_second",
         {{"list", s("next")}, {"project_id", s("P1")}, {"sort", n(5)}, {"defer_until", kLongAgo}});
    task("due_tomorrow", {{"list", s("next")}, {"due", kTomorrow}, {"sort", n(6)}});
    task("overdue_urgent",
         {{"list", s("next")}, {"due", kYesterday}, {"urgent", n(1)}, {"sort", n(7)}});
    // Stored in the inbox but shown under Next, because it has a project; recur_inbox gets there
    // through its recurrence. The stored list is therefore not always the list a task appears on.
    task("inbox_proj", {{"list", s("inbox")}, {"project_id", s("P4")}, {"sort", n(8)}});
    // Due the day before but kept off Today and Scheduled until the reminders_show setting turns
    // them on.
    task("reminder", {{"list", s("reminders")},
                      {"due", kYesterday},
                      {"sort", n(9)},
                      {"recurrence", s(R"({"kind":"daily","interval":1})")}});
    // Stored under next, but an assignee makes it show under Waiting as well as on Today, where
    // its past due date puts it.
    task("assigned", {{"list", s("next")},
                      {"project_id", s("P1")},
                      {"assignee", s("X")},
                      {"due", kYesterday},
                      {"sort", n(10)}});
    task("someday_star",
         {{"list", s("someday")}, {"area_id", s("A2")}, {"important", n(1)}, {"sort", n(11)}});
    // The project is deleted, but the task is not: it stays on Today, Starred and Scheduled, and
    // its own area_id puts it under A2.
    task("star_deleted_proj", {{"list", s("next")},
                               {"project_id", s("P3")},
                               {"area_id", s("A2")},
                               {"important", n(1)},
                               {"due", kYesterday},
                               {"sort", n(12)}});
    task("done", {{"list", s("next")},
                  {"project_id", s("P1")},
                  {"status", s("done")},
                  {"completed_at", s("2030-01-10T09:00:00Z")},
                  {"sort", n(13)}});
    // The fractional sort puts it ahead of p1_first at 4, so the project view starts with a
    // dropped task. The done task, sort 13, goes behind myday at 17 instead: only done moves to
    // the end there.
    task("dropped",
         {{"list", s("next")}, {"project_id", s("P1")}, {"status", s("dropped")}, {"sort", 0.5}});
    task("deleted", {{"list", s("inbox")}, {"deleted", n(1)}, {"sort", n(15)}});
    task("waiting", {{"list", s("waiting")}, {"waiting_for", s("Bob")}, {"sort", n(16)}});
    task("myday",
         {{"list", s("next")}, {"project_id", s("P1")}, {"my_day", s(kDay)}, {"sort", n(17)}});
    task("recur_inbox", {{"list", s("inbox")},
                         {"sort", n(18)},
                         {"recurrence", s(R"({"kind":"weekly","interval":1})")}});
    // The first element spells out std::tuple because the list's type is deduced from it; the
    // braced ones after it only convert. The last link is deleted, so "started" must not show
    // under C2.
    for (auto [id, t, c, del] : {std::tuple{"p1_first:C1", "p1_first", "C1", 0},
                                 {"p1_second:C1", "p1_second", "C1", 0},
                                 {"inbox_proj:C1", "inbox_proj", "C1", 0},
                                 {"someday_star:C2", "someday_star", "C2", 0},
                                 {"started:C2", "started", "C2", 1}})
      put("task_contexts", id, {{"task_id", s(t)}, {"context_id", s(c)}, {"deleted", n(del)}});
  }

  // A failed read is recorded as a test failure and comes back as an empty list, so the caller can
  // go on comparing without touching a result that holds no rows.
  std::vector<std::string> read(const View& v, ReadPath path = ReadPath::Fast) {
    auto rows = view(db(), v, kDay, path);
    EXPECT_TRUE(rows) << rows.error().full();
    return rows ? titles(*rows) : std::vector<std::string>{};
  }
};

using Names = std::vector<std::string>;

struct ViewCase {
  View view;
  Names expected;
};

TEST_F(ViewsTest, EveryViewListsItsTasksInOrder) {
  // Rows that look out of order are deliberate. Scheduled sorts equal dates by title, so assigned
  // (sort 10) precedes overdue_urgent (sort 7). In A1, assigned follows myday although its sort is
  // lower, 10 against 17. The search for "alpha" finds tasks through their project's title, and
  // "BOB" matches waiting_for without regard to case.
  const std::vector<ViewCase> cases = {
      {View::of(ViewKind::Inbox), {"inbox"}},
      {View::of(ViewKind::Today),
       {"overdue_urgent", "star_deleted_proj", "assigned", "started", "myday"}},
      {View::of(ViewKind::Next), {"p1_first", "inbox_proj", "recur_inbox"}},
      {View::of(ViewKind::Waiting), {"assigned", "waiting"}},
      {View::of(ViewKind::Scheduled),
       {"p1_second", "started", "assigned", "overdue_urgent", "star_deleted_proj", "due_tomorrow",
        "future"}},
      {View::of(ViewKind::Someday), {"someday_star"}},
      {View::of(ViewKind::Reminders), {"reminder"}},
      {View::of(ViewKind::Starred), {"star_deleted_proj"}},
      {View::of(ViewKind::Logbook), {"done"}},
      {View::context("C1"), {"p1_first", "inbox_proj"}},
      {View::context("C2"), {}},
      {View::context("nope"), {}},
      {View::area("A1"), {"p1_first", "p1_second", "myday", "assigned"}},
      {View::area("A2"), {"star_deleted_proj", "someday_star"}},
      {View::project("P1"), {"dropped", "p1_first", "p1_second", "assigned", "myday", "done"}},
      {View::search("p1_"), {"p1_first", "p1_second"}},
      {View::search("BOB"), {"waiting"}},
      {View::search("alpha"), {"assigned", "myday", "p1_first", "p1_second", "done", "dropped"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(view_kind_name(c.view.kind)) + " " + c.view.arg);
    EXPECT_EQ(read(c.view), c.expected);
    EXPECT_EQ(read(c.view, ReadPath::Plain), c.expected);
    // The length is read by a separate function, so it must be kept in step with any change to
    // what a view lists.
    auto len = ASSERT_VALUE(view_length(db(), c.view, kDay));
    EXPECT_EQ(len, static_cast<std::int64_t>(c.expected.size()));
  }
}

// The list counts equal the list sizes expected above, such as 5 for Today and 7 for Scheduled.
// Four open tasks are due the day before, but overdue is 2, so it is not simply the number of past
// due dates.
TEST_F(ViewsTest, CountsMatchTheListsAndOverdueUsesTheStoredList) {
  for (auto path : {ReadPath::Fast, ReadPath::Plain}) {
    auto c = ASSERT_VALUE(view_counts(db(), kDay, path));
    EXPECT_EQ(to_json(c).dump(),
              R"({"inbox":1,"today":5,"next":3,"waiting":2,"scheduled":7,"someday":1,)"
              R"("reminders":1,"starred":1,"overdue":2})");
  }
}

TEST_F(ViewsTest, SearchDropsWildcardsAndAnEmptyQueryFindsEveryLiveTask) {
  EXPECT_EQ(search_pattern("50%"), "%50%");
  // Both LIKE wildcards are removed from the typed text before it is wrapped in percent signs,
  // while the trailing space is kept. Without the removal, an underscore in a query would match
  // any character.
  EXPECT_EQ(search_pattern("a_b% "), "%ab %");
  EXPECT_EQ(read(View::search("p1")), read(View::search("p_1%")));
  auto all = read(View::search(""));
  // SetUp adds 18 tasks and one of them is deleted; done and dropped ones count as live here.
  EXPECT_EQ(all.size(), 17u);
  EXPECT_EQ(all.back(), "dropped");  // not open, then by completion (NULL last), then title
}

// Finished tasks are looked up by the day they were completed, and "done" is the only one with a
// completion time. Under A1 it is found through project P1. The project view, the logbook and
// search already list it themselves, so completed() gives nothing for them.
TEST_F(ViewsTest, CompletedUnderAList) {
  struct Case {
    View view;
    Names expected;
  };
  const std::vector<Case> cases = {
      {View::of(ViewKind::Next), {"done"}},
      {View::of(ViewKind::Today), {"done"}},
      {View::of(ViewKind::Inbox), {}},
      {View::area("A1"), {"done"}},
      {View::of(ViewKind::Scheduled), {}},
      {View::of(ViewKind::Logbook), {}},
      {View::project("P1"), {}},
      {View::search(""), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(view_kind_name(c.view.kind));
    auto rows = ASSERT_VALUE(completed(db(), c.view, kDay));
    EXPECT_EQ(titles(rows), c.expected);
  }
  auto other_day = completed(db(), View::of(ViewKind::Today), "2030-01-11");
  ASSERT_TRUE(other_day);
  EXPECT_TRUE(other_day->empty());
}

TEST_F(ViewsTest, ListsWithoutReaderStatementsReadNothing) {
  // With the table gone, a statement on tasks would fail, so success below shows that these kinds
  // return before reading it. The failing Inbox read then confirms that the drop took effect.
  exec("DROP TABLE tasks");
  for (auto kind : {ViewKind::Scheduled, ViewKind::Logbook, ViewKind::Project, ViewKind::Search})
    EXPECT_TRUE(completed(db(), View::of(kind), kDay));
  auto broken = view(db(), View::of(ViewKind::Inbox), kDay);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message(), "no such table: tasks");
}

TEST_F(ViewsTest, RemindersShowOnTodayAndScheduledWhenSwitchedOn) {
  put("settings", "reminders_show", {{"value", s(R"({"today":true,"scheduled":true})")}});
  EXPECT_EQ(read(View::of(ViewKind::Today)), (Names{"overdue_urgent", "star_deleted_proj",
                                                    "reminder", "assigned", "started", "myday"}));
  EXPECT_EQ(read(View::of(ViewKind::Scheduled)),
            (Names{"p1_second", "started", "assigned", "overdue_urgent", "reminder",
                   "star_deleted_proj", "due_tomorrow", "future"}));
  // Today grows from 5 to 6 and Scheduled from 7 to 8, while overdue stays at 2 although the added
  // reminder is past its due date.
  auto c = view_counts(db(), kDay);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->today, 6);
  EXPECT_EQ(c->scheduled, 8);
  EXPECT_EQ(c->overdue, 2);

  // An unreadable setting counts as both switches off, so Today falls back to its 5 tasks instead
  // of failing.
  exec("UPDATE settings SET value = 'not json'");
  EXPECT_EQ(read(View::of(ViewKind::Today)).size(), 5u);
  // Leaving out "scheduled" turns it off, hence 7 below. The my_day update matters only for the
  // last check, where no setting is left and the reminder still reaches Today.
  exec(R"(UPDATE settings SET value = '{"today":true}'; UPDATE tasks SET my_day = ')" +
       std::string(kDay) + "' WHERE id = 'reminder'");
  EXPECT_EQ(read(View::of(ViewKind::Scheduled)).size(), 7u);
  exec("DELETE FROM settings");
  EXPECT_EQ(read(View::of(ViewKind::Today)).size(), 6u);  // put on Today today
}

TEST_F(ViewsTest, GivenToMeKeepsTheStoredList) {
  // Makes X the owner of this database, so the task assigned to X is no longer handed to someone
  // else and Waiting drops from 2 to 1.
  exec("INSERT INTO meta (key, value) VALUES ('person', 'X')");
  EXPECT_EQ(read(View::of(ViewKind::Waiting)), (Names{"waiting"}));
  auto c = view_counts(db(), kDay);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->waiting, 1);
}

TEST_F(ViewsTest, LogbookKeepsTheLatest300) {
  exec("DELETE FROM tasks");
  for (int i = 0; i < 305; ++i) {
    char at[32];
    // Each i gives a later minute: 5 becomes 2030-01-01T00:05 and 304 becomes 2030-01-06T05:04.
    // The newest 300 are therefore d304 down to d5. Ordering by title would fail, since "d99"
    // sorts after "d304".
    std::snprintf(at, sizeof at, "2030-01-%02dT%02d:%02d:00Z", 1 + i / 60, (i / 60) % 24, i % 60);
    task("d" + std::to_string(i), {{"status", s("done")}, {"completed_at", s(at)}});
  }
  auto rows = view(db(), View::of(ViewKind::Logbook), kDay);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 300u);
  EXPECT_EQ(rows->front().title, "d304");
  EXPECT_EQ(rows->back().title, "d5");
}

// A1 has 4 open tasks, all through project P1, whose done and dropped tasks are left out; A2 has 2
// through their own area_id. Comparing the dumped JSON also fixes the key order and the nulls.
TEST_F(ViewsTest, AreaRows) {
  for (auto path : {ReadPath::Fast, ReadPath::Plain}) {
    auto rows = ASSERT_VALUE(area_rows(db(), path));
    Json j = Json::array();
    for (auto& r : rows) j.push_back(to_json(r));
    EXPECT_EQ(j.dump(),
              R"([{"id":"A2","name":"apple","open":2,"area_id":null,"status":null,"stalled":false,)"
              R"("created_at":"","completed_at":null,"icon":null},)"
              R"({"id":"A1","name":"Banana","open":4,"area_id":null,"status":null,"stalled":false,)"
              R"("created_at":"","completed_at":null,"icon":null},)"
              R"({"id":"A3","name":"cherry","open":0,"area_id":null,"status":null,"stalled":false,)"
              R"("created_at":"","completed_at":null,"icon":"c"}])");
  }
}

// Contexts follow their sort value, so work precedes home. Home counts 0 because its one live link
// leads to a someday task.
TEST_F(ViewsTest, ContextRowsCountOpenNextActions) {
  for (auto path : {ReadPath::Fast, ReadPath::Plain}) {
    auto rows = ASSERT_VALUE(context_rows(db(), kDay, path));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "work");
    EXPECT_EQ(rows[0].open, 2);
    EXPECT_EQ(rows[1].name, "home");
    EXPECT_EQ(rows[1].open, 0);
  }
}

TEST_F(ViewsTest, ContextCountsFollowTheProjectRowEvenWhenDeleted) {
  // The context view lists a task whose deleted project is not active; the count does not.
  put("task_contexts", "star_deleted_proj:C2",
      {{"task_id", s("star_deleted_proj")}, {"context_id", s("C2")}});
  // A past due date puts the task on Today rather than among the next actions. Clearing it lets
  // the context view list the task, so the difference from the count is down to the deleted
  // project.
  exec("UPDATE tasks SET due = NULL WHERE id = 'star_deleted_proj'");
  EXPECT_EQ(read(View::context("C2")), (Names{"star_deleted_proj"}));
  for (auto path : {ReadPath::Fast, ReadPath::Plain}) {
    auto rows = context_rows(db(), kDay, path);
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[1].open, 0);
  }
}

TEST_F(ViewsTest, ProjectRows) {
  for (auto path : {ReadPath::Fast, ReadPath::Plain}) {
    // Without finished projects, active ones come before someday ones whatever their sort. Gamma
    // is stalled although it has an open task, because that task is still stored in the inbox.
    auto rows = ASSERT_VALUE(project_rows(db(), false, path));
    Json j = Json::array();
    for (auto& r : rows) j.push_back(to_json(r));
    EXPECT_EQ(
        j.dump(),
        R"([{"id":"P1","name":"Alpha","open":4,"area_id":"A1","status":"active","stalled":false,)"
        R"("created_at":"","completed_at":null,"icon":null},)"
        R"({"id":"P4","name":"Gamma","open":1,"area_id":null,"status":"active","stalled":true,)"
        R"("created_at":"","completed_at":null,"icon":"g"},)"
        R"({"id":"P2","name":"Beta","open":0,"area_id":null,"status":"someday","stalled":false,)"
        R"("created_at":"","completed_at":null,"icon":null}])");
    auto all = project_rows(db(), true, path);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 4u);
    EXPECT_EQ(all->back().name, "Delta");
    EXPECT_EQ(all->back().completed_at, "2029-01-01T00:00:00Z");
  }
}

TEST_F(ViewsTest, AProjectWhoseNextTaskIsGivenAwayIsNotStalled) {
  // P4 has a single task, so both updates hit inbox_proj: it becomes a next action that somebody
  // else holds. Row 1 below is P4, since P1 sorts before it.
  exec(
      "UPDATE tasks SET assignee = 'X' WHERE project_id = 'P4'; "
      "UPDATE tasks SET list = 'next' WHERE project_id = 'P4'");
  auto rows = project_rows(db(), false);
  ASSERT_TRUE(rows);
  EXPECT_FALSE((*rows)[1].stalled);
}

}  // namespace
}  // namespace brindo
