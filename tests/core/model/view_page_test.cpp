// The first rows of a view with its length, read with a count and a LIMITed statement, against
// the whole view cut after the same number of rows, on randomized databases.

#include <gtest/gtest.h>

#include "core/model/view_page.h"
#include "model_fixture.h"
#include "read_paths.h"
#include "synthetic_tasks.h"

namespace brindo {
namespace {

struct PageShape {
  std::uint32_t seed;
  bool assignees;
  int sort_values;  // few values and stamps: many rows tied on a view's order
  int created_stamps;
};

class ViewPageTest : public testing::ModelTest, public ::testing::WithParamInterface<PageShape> {};

using testing::must;

TEST_P(ViewPageTest, PageIsTheViewCutWithItsFullLength) {
  const auto& p = GetParam();
  bench::SyntheticShape shape;
  shape.seed = p.seed;
  shape.tasks = 1500;
  shape.projects = 25;
  shape.areas = 5;
  shape.contexts = 6;
  shape.assignees = p.assignees;
  shape.person = p.assignees ? "ann" : "";
  shape.sort_values = p.sort_values;
  shape.created_stamps = p.created_stamps;
  ASSERT_TRUE(bench::fill_synthetic(db(), shape));

  std::vector<View> views;
  // The cast relies on the kinds being numbered without gaps from zero. A kind placed after
  // Logbook gets no view from this loop; context, area, project and search views are added below
  // with their arguments.
  for (int k = 0; k <= static_cast<int>(ViewKind::Logbook); ++k)
    views.push_back(View::of(static_cast<ViewKind>(k)));
  for (const char* table : {"contexts", "areas", "projects"}) {
    auto ids = must(db().conn.query_column<std::string>(std::string("SELECT id FROM ") + table +
                                                        " ORDER BY id LIMIT 3"));
    for (auto& id : ids) {
      if (table[0] == 'c') views.push_back(View::context(id));
      if (table[0] == 'a') views.push_back(View::area(id));
      if (table[0] == 'p') views.push_back(View::project(id));
    }
  }
  for (auto q : {"", "call", "zzqq"}) views.push_back(View::search(q));

  std::size_t cut_lists = 0;
  for (const auto& v : views) {
    // The count is held against both the default read and the plain one, so a page that agrees
    // with only one of them fails.
    const auto whole = must(view(db(), v, shape.day));
    const auto plain_length = must(view(db(), v, shape.day, ReadPath::Plain)).size();
    // Limit 0 must give no rows but still the full count, and 5000 is above the 1500 tasks, so
    // there the page is the whole view.
    for (std::int64_t limit : {0, 1, 7, 200, 5000}) {
      SCOPED_TRACE(std::string(view_kind_name(v.kind)) + " " + v.arg + " limit " +
                   std::to_string(limit));
      const auto page = must(view_page(db(), v, shape.day, limit));
      EXPECT_EQ(page.count, static_cast<std::int64_t>(whole.size()));
      EXPECT_EQ(page.count, static_cast<std::int64_t>(plain_length));
      // Clamping keeps begin() + n inside the list: a view of 40 rows gives n = 7 at limit 7 and n
      // = 40 at limit 200.
      const auto n = std::min<std::size_t>(whole.size(), static_cast<std::size_t>(limit));
      EXPECT_EQ(page.rows, std::vector<TaskRow>(whole.begin(), whole.begin() + n));
      cut_lists += n < whole.size() && n > 0;
    }
  }
  // Prevents a hollow pass: if nearly all views came out empty, the row comparisons would hold
  // without a real cut.
  EXPECT_GT(cut_lists, 20u);
}

// Seeds 13 and 14 allow only two or three distinct values, so many rows tie and the page must
// break ties as the whole view does.
INSTANTIATE_TEST_SUITE_P(Shapes, ViewPageTest,
                         ::testing::Values(PageShape{11, false, 2000, 5000},
                                           PageShape{12, true, 2000, 5000},
                                           PageShape{13, false, 2, 3}, PageShape{14, true, 3, 2}));

}  // namespace
}  // namespace brindo
