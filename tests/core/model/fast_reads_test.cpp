// The fast read path against the statements as built, on randomized databases: every view,
// completed list, count and sidebar row must come out the same.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/model/counts.h"
#include "core/model/sidebar.h"
#include "core/model/views.h"
#include "model_fixture.h"
#include "synthetic_tasks.h"

namespace brindo {
namespace {

struct Shape {
  std::uint32_t seed;
  bool assignees;
  const char* person;
  const char* reminders_show;  // settings value, or nullptr for none
  int sort_values = 2000;      // few values and stamps: ties in the next-action order
  int created_stamps = 5000;
};

class FastReadsTest : public testing::ModelTest, public ::testing::WithParamInterface<Shape> {};

template <class T>
T must(Result<T> r) {
  EXPECT_TRUE(r) << r.error().full();
  return r ? std::move(*r) : T{};
}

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
  EXPECT_EQ(must(any_live_assignee(db())), p.assignees);

  const bool ties = p.sort_values < 100;
  auto by_id = [](std::vector<TaskRow>& rows) {
    std::sort(rows.begin(), rows.end(),
              [](const TaskRow& a, const TaskRow& b) { return a.id < b.id; });
  };

  std::vector<View> views;
  for (int k = 0; k <= static_cast<int>(ViewKind::Logbook); ++k)
    views.push_back(View::of(static_cast<ViewKind>(k)));
  auto ids = [&](const char* table) {
    return must(db().conn.query_column<std::string>(std::string("SELECT id FROM ") + table));
  };
  for (auto& id : ids("contexts")) views.push_back(View::context(id));
  for (auto& id : ids("areas")) views.push_back(View::area(id));
  for (auto& id : ids("projects")) views.push_back(View::project(id));
  for (auto q : {"", "call", "CALL 1", "at", "name", "step fix", "notes", "Project", "Area 3"})
    views.push_back(View::search(q));

  for (const std::string& day : {shape.day, std::string("2030-01-01"), std::string("2029-12-31")}) {
    std::size_t rows_seen = 0;
    for (const auto& v : views) {
      SCOPED_TRACE(std::string(view_kind_name(v.kind)) + " " + v.arg + " " + day);
      auto fast = must(view(db(), v, day, ReadPath::Fast));
      auto plain = must(view(db(), v, day, ReadPath::Plain));
      if (ties) {
        // Rows tied on every key of a view's order come in no fixed order.
        by_id(fast);
        by_id(plain);
      }
      EXPECT_EQ(fast, plain);
      rows_seen += plain.size();
      EXPECT_EQ(must(view_length(db(), v, day, ReadPath::Fast)),
                static_cast<std::int64_t>(plain.size()));
      EXPECT_EQ(must(completed(db(), v, day, ReadPath::Fast)),
                must(completed(db(), v, day, ReadPath::Plain)));
    }
    EXPECT_GT(rows_seen, 1000u);
    EXPECT_EQ(must(view_counts(db(), day, ReadPath::Fast)),
              must(view_counts(db(), day, ReadPath::Plain)));
    EXPECT_EQ(must(context_rows(db(), day, ReadPath::Fast)),
              must(context_rows(db(), day, ReadPath::Plain)));
  }
  EXPECT_EQ(must(area_rows(db(), ReadPath::Fast)), must(area_rows(db(), ReadPath::Plain)));
  for (bool done : {false, true})
    EXPECT_EQ(must(project_rows(db(), done, ReadPath::Fast)),
              must(project_rows(db(), done, ReadPath::Plain)));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FastReadsTest,
    ::testing::Values(Shape{1, false, "", nullptr},
                      Shape{2, true, "", R"({"today":true,"scheduled":false})"},
                      Shape{3, true, "ann", R"({"today":false,"scheduled":true})"},
                      Shape{4, true, "me", nullptr},
                      Shape{5, false, "", nullptr, 2, 3},
                      Shape{6, true, "bob", nullptr, 3, 2}));

}  // namespace
}  // namespace brindo
