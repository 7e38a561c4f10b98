// move_task: where a task goes, by list word or into a named project, area or context.

#include "mcp/tools.h"

namespace brindo {

void register_move_task_tool(ToolRegistry&) {}

}  // namespace brindo
