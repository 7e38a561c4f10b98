// The result objects: a task summary shows only what is set on the task.

#include <gtest/gtest.h>

#include "mcp/sorted_json.h"
#include "mcp/tool_json.h"

namespace brindo {
namespace {

// The least a summary needs. The status "open" is left out of the summary, and up = true keeps
// "later" away.
TaskRow bare_row() {
  TaskRow row;
  row.id = "t1";
  row.title = "Pay rent";
  row.list = TaskList::Next;
  row.status = "open";
  row.up = true;
  return row;
}

// An empty area counts as unset, just like a missing one. In the second half several columns
// change their name or form: important becomes "starred", defer_until becomes "start", and 2 of 5
// steps become "2/5". "today" is true for a my_day of 2026-01-01, as the function gets no current
// date to compare it with.
TEST(TaskSummaryTest, ShowsOnlyWhatIsSet) {
  TaskRow row = bare_row();
  row.area = "";
  row.contexts = {};
  EXPECT_EQ(sorted_json_compact(task_summary_json(row)),
            R"({"id":"t1","list":"next","title":"Pay rent"})");

  row.status = "done";
  row.completed_at = "2026-03-01T10:00:00Z";
  row.project = "Flat";
  row.up = false;  // a done task never counts as waiting behind the project
  row.my_day = "2026-01-01";
  row.important = true;
  row.steps_total = 5;
  row.steps_done = 2;
  row.contexts = {"@home"};
  row.defer_until = "2026-04-01";
  EXPECT_EQ(sorted_json_compact(task_summary_json(row)),
            R"({"completed_at":"2026-03-01T10:00:00Z","contexts":["@home"],"id":"t1",)"
            R"("list":"next","project":"Flat","starred":true,"start":"2026-04-01",)"
            R"("status":"done","steps":"2/5","title":"Pay rent","today":true})");
}

// "later" needs a project and up = false together. Otherwise the key must be missing, not false,
// hence contains().
TEST(TaskSummaryTest, LaterOnlyForOpenProjectTasksThatWait) {
  TaskRow row = bare_row();
  row.up = false;
  EXPECT_FALSE(task_summary_json(row).contains("later"));  // no project
  row.project = "Flat";
  EXPECT_EQ(task_summary_json(row)["later"], true);
  row.up = true;
  EXPECT_FALSE(task_summary_json(row).contains("later"));
}

// Unlike a task summary, a project keeps its keys and shows null for what it lacks. The area's
// name is looked up by id in the rows passed in, so the unknown id "gone" gives null rather than
// an error.
TEST(ProjectJsonTest, AreaNameOrNull) {
  ProjectRow area;
  area.id = "a1";
  area.name = "Home";
  ProjectRow project;
  project.id = "p1";
  project.name = "Flat";
  project.open = 3;
  project.area_id = "a1";
  project.status = "active";
  EXPECT_EQ(sorted_json_compact(project_json(project, {area})),
            R"({"area":"Home","id":"p1","name":"Flat","open_tasks":3,"status":"active"})");
  project.area_id = "gone";
  project.status.reset();
  EXPECT_EQ(sorted_json_compact(project_json(project, {area})),
            R"({"area":null,"id":"p1","name":"Flat","open_tasks":3,"status":null})");
}

// Zero counts are shown too, so a client finds the same nine keys even in an empty database.
TEST(CountsJsonTest, NineListsSorted) {
  EXPECT_EQ(sorted_json_compact(counts_json(ViewCounts{})),
            R"({"inbox":0,"next":0,"overdue":0,"reminders":0,"scheduled":0,"someday":0,)"
            R"("starred":0,"today":0,"waiting":0})");
}

}  // namespace
}  // namespace brindo
