// Every tool through the router against a real database: refusals, the task, step, project,
// area and context tools, and undo of the server's own changes.

#include <gtest/gtest.h>

#include "core/base/json.h"
#include "core/model/capture.h"
#include "core/model/views.h"
#include "core/store/undo.h"
#include "support/result_asserts.h"
#include "tools_fixture.h"

namespace brindo::testing {
namespace {

struct Refusal {
  const char* tool;
  const char* arguments;
  const char* text;
};

class ToolRefusalTest : public ToolsFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ToolRefusalTest, FailsWithItsMessageAndWritesNothing) {
  const Refusal& refusal = GetParam();
  ToolOutcome outcome = call(refusal.tool, Json::parse(refusal.arguments));
  EXPECT_TRUE(outcome.error);
  EXPECT_EQ(outcome.text, refusal.text);
  EXPECT_EQ(txn_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolRefusalTest,
    ::testing::Values(
        Refusal{"Overview", "{}", "Overview failed: unknown tool 'Overview'"},
        Refusal{"overview ", "{}", "overview  failed: unknown tool 'overview '"},
        Refusal{"list_tasks", R"({"view": "Today"})", "list_tasks failed: unknown view 'Today'"},
        Refusal{"list_tasks", R"({"view": "search"})", "list_tasks failed: give a 'query'"},
        Refusal{"list_tasks", R"({"view": "project"})",
                "list_tasks failed: give the project 'name'"},
        Refusal{"list_tasks", R"({"view": "area", "name": "Work"})",
                "list_tasks failed: no area named 'Work'"},
        Refusal{"get_task", R"({"id": "nope"})", "get_task failed: Query returned no rows"},
        Refusal{"add_task", R"({"title": "   "})", "add_task failed: missing 'title'"},
        Refusal{"add_task", R"({"title": "x", "list": "Next"})",
                "add_task failed: list must be inbox, next, waiting, someday or reminders"},
        Refusal{"add_task", R"({"title": "x", "today": "true"})",
                "add_task failed: 'today' needs true or false"},
        Refusal{"add_task", R"({"title": "x", "due": 5})", "add_task failed: 'due' needs text"},
        Refusal{"add_task", R"({"title": "x", "project": "Nowhere", "area": "Nor here"})",
                "add_task failed: no project named 'Nowhere'"},
        Refusal{"add_task", R"({"title": "x", "repeat": "fortnightly-ish"})",
                "add_task failed: cannot read the repeat \"fortnightly-ish\": say e.g. daily, "
                "weekdays, weekly on mon and thu, every 2 weeks, monthly, monthly on the 15th, "
                "monthly on the last friday, yearly"},
        Refusal{"update_task", R"({"id": "t1"})", "update_task failed: nothing to change"},
        Refusal{"move_task", R"({"id": "t1", "to": "project"})",
                "move_task failed: missing 'name'"},
        Refusal{"move_task", R"({"id": "t1", "to": "Later"})",
                "move_task failed: unknown destination 'Later'"},
        Refusal{"move_task", R"({"id": "t1", "to": "area", "name": "Work"})",
                "move_task failed: no area named 'Work'"},
        Refusal{"complete_task", R"({"id": "nope"})",
                "complete_task failed: task nope does not exist"},
        Refusal{"delete_task", R"({"id": 7})", "delete_task failed: missing 'id'"},
        Refusal{"add_step", R"({"task_id": "t1"})", "add_step failed: missing 'title'"},
        Refusal{"complete_step", R"({"step_id": "nope"})",
                "complete_step failed: step nope does not exist"},
        Refusal{"update_step", R"({"step_id": "s1", "title": "  "})",
                "update_step failed: nothing to change"},
        Refusal{"move_step", R"({"step_id": "nope", "position": "3.0"})",
                "move_step failed: missing 'position' (1 = first)"},
        Refusal{"move_step", R"({"step_id": "nope", "position": true})",
                "move_step failed: missing 'position' (1 = first)"},
        Refusal{"move_step", R"({"step_id": "nope", "position": 1})",
                "move_step failed: no step with id 'nope'"},
        Refusal{"create_project", R"({"area": "Nowhere"})",
                "create_project failed: no area named 'Nowhere'"},
        Refusal{"create_project", R"({"title": " "})", "create_project failed: missing 'title'"},
        Refusal{"update_project", R"({"title": "x"})", "update_project failed: missing 'project'"},
        Refusal{"create_context", "{}", "create_context failed: missing 'name'"},
        Refusal{"create_area", R"({"name": ""})", "create_area failed: missing 'name'"},
        Refusal{"get_file", R"({"id": "   "})", "missing 'id'"},
        Refusal{"get_file", R"({"id": "nope"})",
                "no file with id nope; get_task lists a task's files"}));

TEST_F(ToolsFixture, TasksStepsAndContainersThroughTheTools) {
  std::string area = json_call("create_area", {{"name", "Work"}})["area_id"];
  std::string shed =
      json_call("create_project",
                {{"title", "Garden shed"}, {"area", "work"}, {"notes", "  "}})["project_id"];
  json_call("create_project", {{"title", "Garden party"}, {"notes", "Invite all"}});
  EXPECT_EQ(txn_count(), 4);  // the notes are a change of their own

  Json projects = json_call("list_projects");
  ASSERT_EQ(projects.size(), 2u);
  EXPECT_PRED2(json_equal, projects[1],
               Json::parse(R"({"area": "Work", "id": ")" + shed +
                           R"(", "name": "Garden shed", "open_tasks": 0,
                                        "status": "active"})"));
  EXPECT_EQ(call("list_tasks", {{"view", "project"}, {"name", "garden"}}).text,
            "list_tasks failed: 'garden' matches several projects: Garden party, Garden shed");
  EXPECT_PRED2(json_equal, json_call("list_areas"),
               Json::parse(R"([{"id": ")" + area + R"(", "name": "Work"}])"));

  json_call("create_context", {{"name", "calls"}});
  Json added = json_call("add_task", {{"title", " Call Bob "},
                                      {"project", "SHED"},
                                      {"context", "@Calls"},
                                      {"starred", true},
                                      {"notes", " keep "}});
  std::string bob = added["added"]["id"];
  EXPECT_PRED2(json_equal, added,
               Json::parse(R"({"added": {"area": "Work", "contexts": ["@calls"], "id": ")" + bob +
                           R"(", "list": "next", "project": "Garden shed",
                                "starred": true, "title": "Call Bob"}})"));

  Json water = json_call("add_task", {{"title", "Water plants"}, {"repeat", "weekly on mon"}});
  EXPECT_EQ(water["added"]["due"], "2026-03-09");  // the first Monday from Thursday 5 March
  EXPECT_EQ(water["added"]["list"], "next");
  std::string water_id = water["added"]["id"];

  std::vector<std::string> steps;
  for (const char* title : {"A", "B", "C"}) {
    steps.push_back(json_call("add_step", {{"task_id", bob}, {"title", title}})["step_id"]);
  }
  EXPECT_EQ(text_call("complete_step", {{"step_id", steps[0]}}), "OK.");
  Json moved = json_call("move_step", {{"step_id", steps[2]}, {"position", -5}});
  ASSERT_EQ(moved["steps"].size(), 3u);
  EXPECT_EQ(moved["steps"][0]["title"], "C");
  EXPECT_PRED2(json_equal, moved["steps"][1],
               Json({{"id", steps[0]}, {"title", "A"}, {"done", true}}));
  std::int64_t before = txn_count();
  json_call("move_step", {{"step_id", steps[2]}, {"position", " 1 "}});
  EXPECT_EQ(txn_count(), before);  // already first: nothing written
  json_call("move_step", {{"step_id", steps[2]}, {"position", 2.9}});
  EXPECT_EQ(text_call("update_step", {{"step_id", steps[1]}, {"title", "B2"}, {"done", true}}),
            "OK.");

  Json task = json_call("get_task", {{"id", bob}});
  EXPECT_EQ(task["notes"], " keep ");
  EXPECT_EQ(task["steps"].size(), 3u);
  EXPECT_EQ(task["steps"][1]["title"], "C");
  EXPECT_FALSE(task.contains("files"));
  EXPECT_FALSE(task.contains("recurrence"));
  EXPECT_TRUE(json_call("get_task", {{"id", water_id}}).contains("recurrence"));

  Json listed = json_call("list_tasks", {{"limit", 0}});
  EXPECT_EQ(listed["count"], 1);  // the repeating task is due later: Scheduled
  EXPECT_EQ(listed["tasks"], Json::array());
  EXPECT_EQ(json_call("list_tasks", {{"limit", "5"}})["tasks"].size(), 1u);
  EXPECT_EQ(json_call("list_tasks", {{"view", "search"}, {"name", "bob"}})["count"], 1);
  EXPECT_EQ(json_call("overview")["scheduled"], 1);

  Json updated = json_call("update_task", {{"id", water_id}, {"repeat", "never"}, {"due", ""}});
  EXPECT_FALSE(updated["updated"].contains("repeats"));
  EXPECT_FALSE(updated["updated"].contains("due"));
  EXPECT_EQ(text_call("update_project", {{"project", "party"}, {"status", " done "}}), "OK.");
  EXPECT_EQ(json_call("list_projects").size(), 1u);
  EXPECT_EQ(json_call("list_projects", {{"include_done", true}}).size(), 2u);
  EXPECT_EQ(text_call("complete_task", {{"id", bob}}), "Done.");
  EXPECT_EQ(text_call("reopen_task", {{"id", bob}}), "Reopened.");
  EXPECT_EQ(text_call("delete_task", {{"id", bob}}), "Deleted (the user can Undo it in the app).");
  before = txn_count();
  EXPECT_EQ(text_call("delete_task", {{"id", bob}}), "Deleted (the user can Undo it in the app).");
  EXPECT_EQ(txn_count(), before);

  // Every change undone, newest first, one call each.
  EXPECT_EQ(text_call("undo"), "Undid: Delete \"Call Bob\"");
  EXPECT_EQ(text_call("undo"), "Undid: Reopen \"Call Bob\"");
  int undone = 2;
  while (text_call("undo") != "Nothing to undo.") ASSERT_LT(++undone, 100);
  EXPECT_EQ(undone, before);  // each do taken back once (the repeated delete wrote nothing)
  EXPECT_PRED2(json_equal, json_call("overview"),
               Json::parse(R"({"inbox": 0, "next": 0, "overdue": 0,
      "reminders": 0, "scheduled": 0, "someday": 0, "starred": 0, "today": 0, "waiting": 0})"));
  EXPECT_EQ(json_call("list_projects", {{"include_done", true}}), Json::array());
}

TEST_F(ToolsFixture, RepeatFromTodayAndDueWords) {
  Json tomorrow =
      json_call("add_task", {{"title", "t"}, {"due", "tomorrow"}, {"repeat", "weekly"}});
  EXPECT_EQ(tomorrow["added"]["due"], "2026-03-05");
  Json plain = json_call("add_task", {{"title", "plain"}, {"list", "someday"}, {"repeat", "off"}});
  SqlValue stored = store_->conn
                        .query_value<SqlValue>("SELECT recurrence FROM tasks WHERE id = ?1",
                                               {plain["added"]["id"].get<std::string>()})
                        .value();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(stored));  // NULL, not empty text
}

TEST_F(ToolsFixture, MoveTaskByWordOrName) {
  std::string id = json_call("add_task", {{"title", "Fix tap"}})["added"]["id"];
  json_call("create_context", {{"name", "@errands"}});
  json_call("create_project", {{"title", "Flat"}});
  EXPECT_EQ(json_call("move_task", {{"id", id}, {"to", " someday "}})["moved"]["list"], "someday");
  EXPECT_EQ(json_call("move_task", {{"id", id}, {"to", "today"}})["moved"]["today"], true);
  EXPECT_EQ(json_call("move_task",
                      {{"id", id}, {"to", "context"}, {"name", "errand"}})["moved"]["contexts"],
            Json::array({"@errands"}));
  EXPECT_EQ(
      json_call("move_task", {{"id", id}, {"to", "project"}, {"name", "FLAT"}})["moved"]["project"],
      "Flat");
  EXPECT_EQ(text_call("undo"), "Undid: Move \"Fix tap\" to project \"Flat\"");
}

TEST_F(ToolsFixture, ProjectNotesAreKeptAsSent) {
  std::string id = json_call("create_project", {{"title", "Flat"}, {"notes", "  "}})["project_id"];
  EXPECT_EQ(txn_count(), 1);  // blank notes are not written
  auto notes = [&] {
    return store_->conn.query_value<SqlValue>("SELECT notes FROM projects WHERE id = ?1", {id})
        .value();
  };
  EXPECT_EQ(text_call("update_project", {{"project", id}, {"notes", "  "}}), "OK.");
  EXPECT_EQ(notes(), SqlValue(std::string("  ")));
  EXPECT_EQ(text_call("update_project", {{"project", "flat"}, {"notes", ""}}), "OK.");
  EXPECT_EQ(notes(), SqlValue(std::string()));
  EXPECT_EQ(call("update_project", {{"project", "flat"}, {"notes", 3}}).text,
            "update_project failed: nothing to change");
}

// The window and the server share one database file, each through its own connection and
// under its own device id: both see every change, and each undo takes back only its own.
TEST_F(ToolsFixture, WindowAndServerShareTheDatabaseWithSeparateUndo) {
  Result<Store> window = open_store(store_.path(), store_.clock());
  ASSERT_OK(window);
  EXPECT_EQ(window->device_id, window_device_);
  EXPECT_NE(store_->device_id, window_device_);

  ASSERT_OK(capture(*window, "From the window", Placement{}));
  json_call("add_task", {{"title", "From the assistant"}});
  ASSERT_OK(capture(*window, "Window again", Placement{}));

  Result<std::vector<TaskRow>> seen = view(*window, View::of(ViewKind::Inbox), "2026-03-05");
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->size(), 3u);
  EXPECT_EQ(json_call("list_tasks", {{"view", "inbox"}})["count"], 3);

  EXPECT_EQ(text_call("undo"), "Undid: Add \"From the assistant\"");
  EXPECT_EQ(text_call("undo"), "Nothing to undo.");
  EXPECT_EQ(json_call("list_tasks", {{"view", " inbox "}})["count"], 2);

  Result<std::optional<std::string>> window_undo = undo_last(*window);
  ASSERT_TRUE(window_undo);
  EXPECT_EQ(*window_undo, std::optional<std::string>("Add \"Window again\""));
  EXPECT_EQ(json_call("list_tasks", {{"view", "inbox"}})["count"], 1);
}

}  // namespace
}  // namespace brindo::testing
