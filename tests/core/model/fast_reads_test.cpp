// The fast read path against the statements as built, on randomized databases: every view,
// completed list, count and sidebar row must come out the same.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/model/counts.h"
#include "core/model/open_work.h"
#include "core/model/sidebar.h"
#include "core/model/views.h"
#include "model_fixture.h"
#include "read_paths.h"
#include "synthetic_tasks.h"

namespace brindo {
namespace {

// One randomized database for the test below. The seed and sizes go to the generator, while
// `reminders_show` is stored afterwards as a setting.
struct Shape {
  std::uint32_t seed;
  bool assignees;
  const char* person;
  const char* reminders_show;  // settings value, or nullptr for none
  int sort_values = 2000;      // few values and stamps: ties in the next-action order
  int created_stamps = 5000;
};

class FastReadsTest : public testing::ModelTest, public ::testing::WithParamInterface<Shape> {};

using testing::must;

// Fills one database and reads everything twice, once by each path. The plain path is the
// reference, so a difference points at the fast one. Nothing is written between the two reads of a
// pair.
TEST_P(FastReadsTest, FastPathGivesTheSameResults) {
  const auto& p = GetParam();
  bench::SyntheticShape shape;
  shape.seed = p.seed;
  shape.tasks = 2500;
  shape.projects = 40;
  shape.areas = 6;
  shape.contexts = 8;
  shape.assignees = p.assignees;
  shape.person = p.person;
  shape.sort_values = p.sort_values;
  shape.created_stamps = p.created_stamps;
  ASSERT_TRUE(bench::fill_synthetic(db(), shape));
  if (p.reminders_show)
    put("settings", "reminders_show", {{"value", SqlValue(std::string(p.reminders_show))}});
  // Confirms that the generated data has live assignees exactly when the shape asks for them, so
  // that shapes with and without them really differ.
  EXPECT_EQ(must(any_live_assignee(db())), p.assignees);

  // True for the two shapes with 2 and 3 sort values; the others use the default of 2000.
  const bool ties = p.sort_values < 100;
  auto by_id = [](std::vector<TaskRow>& rows) {
    std::sort(rows.begin(), rows.end(),
              [](const TaskRow& a, const TaskRow& b) { return a.id < b.id; });
  };

  std::vector<View> views;
  // Counts through the enum up to Logbook, which relies on its values running from 0 without gaps.
  // Views that need an id or a search text are added below.
  for (int k = 0; k <= static_cast<int>(ViewKind::Logbook); ++k)
    views.push_back(View::of(static_cast<ViewKind>(k)));
  auto ids = [&](const char* table) {
    return must(db().conn.query_column<std::string>(std::string("SELECT id FROM ") + table));
  };
  for (auto& id : ids("contexts")) views.push_back(View::context(id));
  for (auto& id : ids("areas")) views.push_back(View::area(id));
  for (auto& id : ids("projects")) views.push_back(View::project(id));
  // Search texts of different forms: empty, lower and upper case, one word and two.
  for (auto q : {"", "call", "CALL 1", "at", "name", "step fix", "notes", "Project", "Area 3"})
    views.push_back(View::search(q));

  // The generator's own day plus the two days around a change of year, as views and counts depend
  // on the day given.
  for (const std::string& day : {shape.day, std::string("2030-01-01"), std::string("2029-12-31")}) {
    std::size_t rows_seen = 0;
    for (const auto& v : views) {
      SCOPED_TRACE(std::string(view_kind_name(v.kind)) + " " + v.arg + " " + day);
      auto fast = must(view(db(), v, day, ReadPath::Fast));
      auto plain = must(view(db(), v, day, ReadPath::Plain));
      // Sorting both lists by id drops the order but still compares the full set of rows. Without
      // ties the order itself is compared.
      if (ties) {
        // Rows tied on every key of a view's order come in no fixed order.
        by_id(fast);
        by_id(plain);
      }
      EXPECT_EQ(fast, plain);
      rows_seen += plain.size();
      // The fast length is held against the number of rows the plain view returned, not against a
      // plain length, so it must also fit the list.
      EXPECT_EQ(must(view_length(db(), v, day, ReadPath::Fast)),
                static_cast<std::int64_t>(plain.size()));
      EXPECT_EQ(must(completed(db(), v, day, ReadPath::Fast)),
                must(completed(db(), v, day, ReadPath::Plain)));
    }
    // Guards against a pass in which both paths agree only because they return next to nothing.
    // The sum is over the views for one day, and a task counts once for each view it appears in.
    EXPECT_GT(rows_seen, 1000u);
    EXPECT_EQ(must(view_counts(db(), day, ReadPath::Fast)),
              must(view_counts(db(), day, ReadPath::Plain)));
    EXPECT_EQ(must(context_rows(db(), day, ReadPath::Fast)),
              must(context_rows(db(), day, ReadPath::Plain)));
    EXPECT_EQ(must(read_sidebar(db(), day, ReadPath::Fast)),
              must(read_sidebar(db(), day, ReadPath::Plain)));
  }
  // These readers take no day, so one comparison outside the loop is enough.
  EXPECT_EQ(must(area_rows(db(), ReadPath::Fast)), must(area_rows(db(), ReadPath::Plain)));
  for (bool done : {false, true})
    EXPECT_EQ(must(project_rows(db(), done, ReadPath::Fast)),
              must(project_rows(db(), done, ReadPath::Plain)));
}

// The shapes vary assignees, the person and the reminders setting. The two with few sort values
// and stamps spread 2500 tasks over a handful of combinations, which forces ties.
INSTANTIATE_TEST_SUITE_P(
    Shapes, FastReadsTest,
    ::testing::Values(Shape{1, false, "", nullptr},
                      Shape{2, true, "", R"({"today":true,"scheduled":false})"},
                      Shape{3, true, "ann", R"({"today":false,"scheduled":true})"},
                      Shape{4, true, "me", nullptr}, Shape{5, false, "", nullptr, 2, 3},
                      Shape{6, true, "bob", nullptr, 3, 2}));

// Stored values of odd types and shapes: blobs, empty texts and numbers where texts are expected,
// texts in flag columns, deleted and missing projects, areas and contexts, deleted links, tasks
// given to this user and to others. The one-pass counts must agree with the statements as built,
// which SQLite evaluates itself.
class OddValuesTest : public testing::ModelTest {
 protected:
  void fill() {
    exec(
        "INSERT INTO meta (key, value) VALUES ('person', 'me');"
        "INSERT INTO areas (id, title, deleted) VALUES ('a1', 'One', 0), ('a2', 'Two', 1),"
        " ('a3', 'three', 0);"
        "INSERT INTO contexts (id, name, sort, deleted) VALUES ('c1', 'home', 1, 0),"
        " ('c2', 'work', 0, 0), ('c3', 'gone', 2, 1);"
        "INSERT INTO projects (id, title, status, area_id, deleted) VALUES"
        " ('p1', 'P1', 'active', 'a1', 0), ('p2', 'P2', 'someday', 'a3', 0),"
        " ('p3', 'P3', 'active', 'a1', 1), ('p3b', 'P3b', 'someday', NULL, 1),"
        " (X'7034', 'P4', 'active', 'a3', 0), ('p5', 'P5', X'00', 'a2', 0),"
        " ('', 'empty', 'active', X'6131', 0), ('p6', 'P6', 'active', NULL, '0'),"
        " ('p7', 'P7', 'done', 'a3', 0)");
    // A value listed twice is picked twice as often: 'inbox' and 'next' each come up in about 2 of
    // 10 tasks.
    const std::vector<std::string> lists = {"'inbox'",   "'inbox'",   "'next'",      "'next'",
                                            "'waiting'", "'someday'", "'reminders'", "X'6E657874'",
                                            "''",        "'Next'"};
    // The project titled P4 is stored under a blob id. SQLite never treats a blob as equal to a
    // text, so the text 'p4' names no project here, and the count must keep the two types apart in
    // the same way.
    const std::vector<std::string> projects = {"NULL", "NULL",  "'p1'", "'p1'",    "'p2'",
                                               "'p3'", "'p3b'", "'p4'", "X'7034'", "''",
                                               "'p5'", "'p6'",  "'p7'"};
    const std::vector<std::string> areas = {"NULL", "'a1'", "'a2'", "'a3'", "X'6131'", "''"};
    // Dates are compared as texts, so '2030' sorts after '2029-12-31' and before '2030-01-01'. The
    // last entry is a text that is not valid UTF-8.
    const std::vector<std::string> dates = {
        "NULL",         "NULL",         "NULL",  "''",     "'2030-01-01'",
        "'2031-06-01'", "'2029-12-31'", "X'00'", "'2030'", "CAST(X'FF32' AS TEXT)"};
    // Whether an odd value counts as set depends on how a statement tests it: 2 is true as a bare
    // condition but is not equal to 1, and 'yes' is taken as 0 in a bare condition.
    const std::vector<std::string> flags = {"0", "1", "1", "'yes'", "2", "1.5", "X'01'"};
    const std::vector<std::string> sorts = {"0", "1", "1.5", "2", "'x'", "X'01'", "-1"};
    const std::vector<std::string> stamps = {"'2030-01-01T00:00:00Z'", "'2029-01-01T00:00:00Z'",
                                             "''", "X'41'"};
    const std::vector<std::string> assignees = {"NULL", "NULL",  "NULL",   "''",
                                                "'me'", "'ann'", "X'6D65'"};
    // 'c3' is a deleted context and 'c9' has no row at all, so links to them lead nowhere live.
    const std::vector<std::string> contexts = {"'c1'", "'c2'", "'c3'", "'c9'", "X'6331'"};
    // The fixed seed makes a given build fill the same rows on every run, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    auto pick = [&](const std::vector<std::string>& from) {
      return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
    };
    std::string sql;
    // The remainders mix the cases independently of the random picks: every 17th id is a blob,
    // every 5th task repeats, every 23rd is done and every 29th is deleted.
    for (int i = 0; i < 1500; ++i) {
      const std::string id = i % 17 == 0 ? "CAST('t" + std::to_string(i) + "' AS BLOB)"
                                         : "'t" + std::to_string(i) + "'";
      sql +=
          "INSERT INTO tasks (id, list, project_id, area_id, recurrence, due, defer_until, "
          "my_day, important, later, sort, created_at, assignee, status, deleted) VALUES (" +
          id + ", " + pick(lists) + ", " + pick(projects) + ", " + pick(areas) + ", " +
          (i % 5 == 0 ? "'{}'" : "NULL") + ", " + pick(dates) + ", " + pick(dates) + ", " +
          pick(dates) + ", " + pick(flags) + ", " + pick(flags) + ", " + pick(sorts) + ", " +
          pick(stamps) + ", " + pick(assignees) + ", " + (i % 23 == 0 ? "'done'" : "'open'") +
          ", " + (i % 29 == 0 ? "1" : "0") + ");\n";
      // Gives a task 0, 1 or 2 links, 1500 in all. Only a second link can be deleted, when i is
      // also a multiple of 4: task 8 has l8-0 live and l8-1 deleted. Both picks may name the same
      // context.
      for (int k = 0; k < i % 3; ++k)
        sql += "INSERT INTO task_contexts (id, task_id, context_id, deleted) VALUES ('l" +
               std::to_string(i) + "-" + std::to_string(k) + "', " + id + ", " + pick(contexts) +
               ", " + (k == 1 && i % 4 == 0 ? "1" : "0") + ");\n";
    }
    exec(sql);
  }

  // The list counts as SQLite gives them with one count(*) statement per list (the list
  // views cannot read rows whose created_at is a blob).
  ViewCounts counted(const std::string& day) {
    auto len = [&](ViewKind kind) { return must(view_length(db(), View::of(kind), day)); };
    // The values are given by position, so this order must follow that of the ViewCounts members.
    return ViewCounts{
        len(ViewKind::Inbox),     len(ViewKind::Today),     len(ViewKind::Next),
        len(ViewKind::Waiting),   len(ViewKind::Scheduled), len(ViewKind::Someday),
        len(ViewKind::Reminders), len(ViewKind::Starred),   must(count_overdue(db(), day))};
  }

  // Every count of `work` against SQLite's own evaluation: the list counts against their
  // count(*) statements, the context and area counts against the statements as built.
  void expect_counts_agree(const OpenWork& work, const std::string& day) {
    EXPECT_EQ(work.lists, counted(day));
    for (const auto& row : must(context_rows(db(), day, ReadPath::Plain))) {
      auto it = work.contexts.find(row.id);
      // The map need not hold a context without open tasks: a missing key stands for 0, while the
      // plain reader still returns a row for it. The areas below work the same way.
      EXPECT_EQ(it == work.contexts.end() ? 0 : it->second, row.open) << "context " << row.id;
    }
    for (const auto& row : must(area_rows(db(), ReadPath::Plain))) {
      auto it = work.areas.find(row.id);
      EXPECT_EQ(it == work.areas.end() ? 0 : it->second, row.open) << "area " << row.id;
    }
  }
};

TEST_F(OddValuesTest, OnePassCountsAgreeWithTheStatementsAsBuilt) {
  fill();
  ASSERT_TRUE(must(any_live_assignee(db())));
  // The round without the setting must come first, because the row put for the second round is not
  // removed. The cast gives both list entries the same type, which the loop needs.
  for (const char* shown :
       {static_cast<const char*>(nullptr), R"({"today":true,"scheduled":true})"}) {
    if (shown) put("settings", "reminders_show", {{"value", SqlValue(std::string(shown))}});
    for (const std::string day : {"2030-01-01", "2031-01-01", "2030", "", "2029-12-31"}) {
      SCOPED_TRACE(day + (shown ? " shown" : ""));
      const auto work = must(count_open_work(db(), day));
      // Makes sure there is something to count, so that two sets of zeros cannot agree by
      // accident.
      EXPECT_GT(work.lists.today + work.lists.next + work.lists.inbox, 0);
      // No text sorts before an empty one, so overdue tasks are not required for the empty day.
      if (!day.empty()) {
        EXPECT_GT(work.lists.overdue, 0);
      }
      expect_counts_agree(work, day);
    }
  }
  // The project rows read ids, areas and statuses as texts only: with those made texts, the
  // sidebar's rows can be read both ways (the list counts as above: the list views cannot
  // read every row).
  exec(
      "UPDATE projects SET deleted = 1 WHERE id = X'7034';"
      "UPDATE projects SET area_id = 'a1' WHERE id = '';"
      "UPDATE projects SET status = 'paused' WHERE id = 'p5'");
  for (const std::string day : {"2030-01-01", "2029-12-31"}) {
    SCOPED_TRACE(day);
    // Only the fast path reads the whole sidebar; each part is then checked against its own
    // separate reader.
    const auto fast = must(read_sidebar(db(), day, ReadPath::Fast));
    EXPECT_EQ(fast.counts, counted(day));
    EXPECT_EQ(fast.contexts, must(context_rows(db(), day, ReadPath::Plain)));
    EXPECT_EQ(fast.areas, must(area_rows(db(), ReadPath::Plain)));
    EXPECT_EQ(fast.projects, must(project_rows(db(), false, ReadPath::Plain)));
    // A fixed number, so that two equal but empty lists cannot pass.
    EXPECT_EQ(fast.projects.size(), 4u);
  }
}

}  // namespace
}  // namespace brindo
