#pragma once
// The tools of the MCP server, registered by family. Every tool reads and writes through the
// task model and the store in its context; each change a tool makes is one transaction of kind
// do under the store's device id (the server's own), which the undo tool takes back.

#include <string>

#include "core/base/error.h"
#include "mcp/tool_registry.h"

namespace brindo {

struct Store;

// All 22 tools.
void register_tools(ToolRegistry& tools);

// overview, list_tasks, get_task, add_task, update_task, move_task, complete_task,
// reopen_task, delete_task.
void register_task_tools(ToolRegistry& tools);
// move_task.
void register_move_task_tool(ToolRegistry& tools);
// add_step, complete_step, update_step, move_step.
void register_step_tools(ToolRegistry& tools);
// list_projects, list_areas, list_contexts, create_project, update_project, create_context,
// create_area, undo.
void register_project_tools(ToolRegistry& tools);

// {key: the summary of the task's row}, read after a change to the task.
[[nodiscard]] Result<Json> task_summary_under(Store& store, const std::string& id, const char* key);

// The store of the call, or "no database is open" for a server started without one.
[[nodiscard]] Result<Store*> tool_store(ToolContext& context);

}  // namespace brindo
