// A shared project's page sorted out row by row, before any rule of the gate.

#include "sync/space_page.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

const std::string h = "1772694489000-00000-0000000b";
constexpr std::int64_t kNow = 1772694489000;

SortedPage sort(const std::vector<RemoteChange>& page) {
  return sort_space_page(page, PageContext{"p1", "me000000", kNow + kSpaceClockSlackMs});
}

// The sorted changes as "word field value clock" lines.
std::vector<std::string> lines(const SortedPage& page) {
  static const char* const kWords[] = {"field", "placement", "arrival", "departure", "restore"};
  std::vector<std::string> out;
  for (const SortedChange& c : page.changes)
    out.push_back(std::string(kWords[static_cast<int>(c.word)]) + " " + c.change.e + " " +
                  c.change.f + " " + json_compact(c.change.v) + " " + c.change.h);
  return out;
}

TEST(SpacePageTest, WhatNeverCountsIsDroppedBeforeAnyRow) {
  const std::string ahead = std::to_string(kNow + kSpaceClockSlackMs + 1) + "-00000-0000000b";
  const SortedPage page = sort({
      {ahead, "0000000b", "task", "t", "title", "Future"},
      {h, "0000000b", "area", "x", "title", "Area"},
      {h, "0000000b", "widget", "x", "title", "Unknown"},
      {h, "0000000b", "task", "t", "my_day", "2026-03-05"},
      {h, "0000000b", "task", "t", "_out", "me000000"},
      {h, "0000000b", "task", "t", "project_id", "p2"},
      {h, "0000000b", "member", "p1:x", "project_id", nullptr},
      {h, "0000000b", "task", "t", "list", "inbox"},
      {h + ".2", "0000000b", "task", "t", "deleted", 1},
  });
  EXPECT_TRUE(page.rows.empty());
  EXPECT_TRUE(page.changes.empty());
}

TEST(SpacePageTest, PlacesDeparturesAndDeletionsBecomeTheirWords) {
  const SortedPage page = sort({
      {h, "0000000b", "task", "t", "project_id", "p1"},
      {h + ".2", "0000000b", "task", "t", "deleted", 0},
      {h, "0000000b", "step", "s", "task_id", "t"},
      {h + ".1", "0000000b", "step", "s", "_out", "other000"},
      {h, "0000000b", "task", "u", "_out", "other000"},
      {h + ".3", "0000000b", "task", "v", "_out", "other000"},
      {h + ".1", "0000000b", "project", "p1", "_out", "other000"},
      {h + ".1", "0000000b", "task", "w", "deleted", 1},
      {h, "0000000b", "task", "w", "created_at", "2026-03-05T07:08:09Z"},
      {h, "0000000b", "task", "w", "deleted", 0},
  });
  EXPECT_EQ(lines(page), (std::vector<std::string>{
                             "placement task project_id \"p1\" " + h,
                             // An arrival gives a row that has no "deleted" yet its 0.
                             "field task deleted 0 0000000000000-00000-00000000",
                             // A task's arrival is its "project_id" under the arrival's clock.
                             "placement task project_id \"p1\" " + h + ".2",
                             "placement step task_id \"t\" " + h,
                             "departure step _out \"other000\" " + h + ".1",
                             // A plain clock is a move out; a deletion keeps its own clock.
                             "departure task _out \"other000\" " + h,
                             "field task deleted 1 " + h,
                             "field project deleted 1 " + h,
                             "departure task deleted 1 " + h + ".1",
                             "field task created_at \"2026-03-05T07:08:09Z\" " + h,
                             "restore task deleted 0 " + h,
                         }));
  ASSERT_EQ(page.rows.size(), 6u);
  const RowWords& task = page.rows[0].words;
  EXPECT_EQ(task.placement, h);  // its arrival is the same word
  EXPECT_FALSE(task.last_is_departure);
  const PageRow& step = page.rows[1];
  EXPECT_EQ(step.task, "t");
  EXPECT_EQ(step.words.departure, h + ".1");
  EXPECT_TRUE(step.words.last_is_departure);
  EXPECT_TRUE(page.rows[3].words.last_is_departure);  // v, a person's deletion
  EXPECT_TRUE(page.rows[5].words.whole);              // w, sent with its creation
  EXPECT_FALSE(page.rows[5].words.last_is_departure);
}

// A step or attachment put under no task (the taking back of its adding) leaves the project as a
// departure does; put under a task again, it is the space's once more.
TEST(SpacePageTest, AChildPutUnderNoTaskLeavesAsADepartureDoes) {
  const std::string later = "1772694490000-00000-0000000b";
  const SortedPage page = sort({
      {h, "0000000b", "step", "s", "task_id", ""},
      {h, "0000000b", "attachment", "a", "task_id", nullptr},
      {h, "0000000b", "step", "r", "task_id", ""},
      {later, "0000000b", "step", "r", "task_id", "t"},
  });
  ASSERT_EQ(page.rows.size(), 3u);
  EXPECT_EQ(page.rows[0].task, "");
  EXPECT_TRUE(page.rows[0].words.last_is_departure);
  EXPECT_TRUE(page.rows[1].words.last_is_departure);
  EXPECT_FALSE(page.rows[2].words.last_is_departure);
  EXPECT_EQ(page.rows[2].words.placement, later);
}

}  // namespace
}  // namespace brindo
