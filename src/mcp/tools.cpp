/*
 * Fills the registry family by family and adds get_file itself, whose handler asks for the store
 * first and so fails before any file work when no database is open.
 */
#include "mcp/tools.h"

#include "mcp/file_tool.h"

namespace brindo {

Result<Store*> tool_store(ToolContext& context) {
  if (context.store == nullptr) return fail("no database is open");
  return context.store;
}

void register_tools(ToolRegistry& tools) {
  register_task_tools(tools);
  register_step_tools(tools);
  register_project_tools(tools);
  tools.add_content("get_file", [](const Json& arguments, ToolContext& context) -> Result<Json> {
    Store* store = BRINDO_TRY(tool_store(context));
    return get_file(*store, context.files_dir, arguments);
  });
}

}  // namespace brindo
