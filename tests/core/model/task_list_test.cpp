/*
 * Checks that each task list maps to its stored name and title, and that only the exact stored
 * name parses back to a list.
 */
#include "core/model/task_list.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

TEST(TaskListTest, EveryListHasOneStoredNameAndOneTitle) {
  const std::pair<std::string_view, std::string_view> expected[] = {{"inbox", "Inbox"},
                                                                    {"next", "Next Actions"},
                                                                    {"waiting", "Waiting For"},
                                                                    {"someday", "Someday/Maybe"},
                                                                    {"reminders", "Reminders"}};
  // The loop pairs both arrays by position, so their sizes must agree first. A new list needs its
  // pair here at the same place.
  ASSERT_EQ(std::size(expected), kAllTaskLists.size());
  for (std::size_t i = 0; i < kAllTaskLists.size(); ++i) {
    const TaskList list = kAllTaskLists[i];
    EXPECT_EQ(task_list_name(list), expected[i].first);
    EXPECT_EQ(task_list_title(list), expected[i].second);
    EXPECT_EQ(parse_task_list(expected[i].first), list);
  }
}

TEST(TaskListTest, OnlyTheExactLowerCaseNamesAreLists) {
  // Parsing neither folds case nor trims: NEXT is refused, and so is next with a space before it.
  for (std::string_view other : {"Inbox", "NEXT", " next", "today", "scheduled", "", "list"})
    EXPECT_EQ(parse_task_list(other), std::nullopt) << other;
}

}  // namespace
}  // namespace brindo
