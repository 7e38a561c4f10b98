#include "mcp/tool_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "mcp/sorted_json.h"
#include "mcp/tool_registry.h"
#include "mcp/tools.h"

namespace brindo {
namespace {

const Json& entry(const Json& tools, const std::string& name) {
  for (const Json& tool : tools) {
    if (tool["name"] == name) return tool;
  }
  static const Json kNone;
  ADD_FAILURE() << "no tool " << name;
  return kNone;
}

std::vector<std::string> keys(const Json& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ToolCatalogueTest, ListsTheToolsInOrderWithExactlyThreeMembers) {
  Json tools = tool_list();
  ASSERT_EQ(tools.size(), 22u);
  std::vector<std::string> names;
  for (const Json& tool : tools) {
    names.push_back(tool["name"]);
    EXPECT_EQ(keys(tool), (std::vector<std::string>{"description", "inputSchema", "name"}));
    EXPECT_EQ(keys(tool["inputSchema"]),
              (std::vector<std::string>{"properties", "required", "type"}));
    EXPECT_EQ(tool["inputSchema"]["type"], "object");
    EXPECT_TRUE(tool["inputSchema"]["required"].is_array());
  }
  EXPECT_EQ(
      names,
      (std::vector<std::string>{
          "overview",    "list_tasks",    "get_task",       "get_file",       "add_task",
          "update_task", "move_task",     "complete_task",  "reopen_task",    "delete_task",
          "add_step",    "complete_step", "update_step",    "move_step",      "list_projects",
          "list_areas",  "list_contexts", "create_project", "update_project", "create_context",
          "create_area", "undo"}));
}

// What tools/list offers is exactly what tools/call can run, neither more nor less.
TEST(ToolCatalogueTest, ListsExactlyTheRegisteredTools) {
  ToolRegistry registry;
  register_tools(registry);
  std::vector<std::string> registered = registry.names();
  std::vector<std::string> listed;
  for (const Json& tool : tool_list()) listed.push_back(tool["name"]);
  std::sort(registered.begin(), registered.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, registered);
}

TEST(ToolCatalogueTest, CarriesTheExactTexts) {
  Json tools = tool_list();
  EXPECT_EQ(
      entry(tools, "list_tasks")["description"],
      "List tasks in a view. Views: inbox, today, next, waiting, scheduled (dated tasks not "
      "shown yet), someday, reminders (habit nudges that only pop up at their time), starred, "
      "logbook (done), project/area/context (give 'name'), search (give 'query').");
  EXPECT_EQ(entry(tools, "undo")["description"],
            "Undo the most recent change made through this connector (Claude's own changes). "
            "Changes made in the app have their own Undo there.");
  EXPECT_EQ(entry(tools, "get_file")["inputSchema"]["properties"]["id"]["description"],
            "File id from get_task's files");
  EXPECT_EQ(entry(tools, "add_step")["inputSchema"]["properties"]["task_id"],
            entry(tools, "get_task")["inputSchema"]["properties"]["id"]);
}

TEST(ToolCatalogueTest, WritesSchemasSorted) {
  Json tools = tool_list();
  EXPECT_EQ(
      sorted_json_compact(entry(tools, "move_step")),
      R"({"description":"Move a step to another place in its task. position 1 = first; a number past the end = last. Positions count every step get_task lists, done ones too. Returns the steps in their new order.",)"
      R"("inputSchema":{"properties":{"position":{"minimum":1,"type":"integer"},"step_id":{"type":"string"}},"required":["step_id","position"],"type":"object"},"name":"move_step"})");
  EXPECT_EQ(sorted_json_compact(entry(tools, "overview")["inputSchema"]),
            R"({"properties":{},"required":[],"type":"object"})");
  EXPECT_EQ(
      sorted_json_compact(entry(tools, "move_task")["inputSchema"]["properties"]["to"]),
      R"({"enum":["inbox","next","waiting","someday","reminders","today","project","area","context"],"type":"string"})");
  EXPECT_EQ(sorted_json_compact(entry(tools, "list_tasks")["inputSchema"]["properties"]["limit"]),
            R"({"type":"integer"})");
}

TEST(ToolCatalogueTest, TaskToolsShareTheTaskFields) {
  Json tools = tool_list();
  const Json& add = entry(tools, "add_task")["inputSchema"];
  const Json& update = entry(tools, "update_task")["inputSchema"];
  EXPECT_EQ(keys(add["properties"]),
            (std::vector<std::string>{"area", "context", "due", "list", "next_action", "notes",
                                      "project", "reminder", "repeat", "starred", "start", "title",
                                      "today", "urgent", "waiting_for"}));
  EXPECT_EQ(add["required"], Json::array({"title"}));
  EXPECT_EQ(keys(update["properties"]),
            (std::vector<std::string>{"area", "due", "id", "next_action", "notes", "project",
                                      "reminder", "repeat", "starred", "start", "title", "today",
                                      "urgent", "waiting_for"}));
  EXPECT_EQ(update["required"], Json::array({"id"}));
  EXPECT_EQ(
      sorted_json_compact(add["properties"]["list"]),
      R"({"description":"reminders: a habit nudge that pops up at its time and stays off Today; repeats every day at the next full hour unless repeat / reminder say otherwise","enum":["inbox","next","waiting","someday","reminders"],"type":"string"})");
  EXPECT_EQ(sorted_json_compact(update["properties"]["title"]), R"({"type":"string"})");
  EXPECT_EQ(
      update["properties"]["urgent"]["description"],
      "Must be done on its day (a bill like rent): red on and after its due date, first on Today");
}

TEST(ToolCatalogueTest, IsPlainAscii) {
  std::string text = sorted_json_compact(tool_list());
  for (unsigned char c : text) ASSERT_LT(c, 0x80);
}

}  // namespace
}  // namespace brindo
