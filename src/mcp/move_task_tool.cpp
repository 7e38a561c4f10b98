// move_task: where a task goes, by list word or into a named project, area or context.

#include <optional>
#include <string>

#include "core/model/move_task.h"
#include "core/model/target.h"
#include "mcp/name_resolution.h"
#include "mcp/tool_args.h"
#include "mcp/tools.h"

namespace brindo {
namespace {

// Turns the `to` word into a Target, finds an id where that kind needs one, then moves the task
// and answers with its summary under "moved".
Result<Json> move_task_tool(const Json& arguments, ToolContext& context) {
  Store* store = BRINDO_TRY(tool_store(context));
  std::string id = BRINDO_TRY(required_str_arg(arguments, "id"));
  std::string to = BRINDO_TRY(required_str_arg(arguments, "to"));
  std::optional<TargetKind> kind = target_kind_from_name(to);
  if (!kind) return fail("unknown destination '" + to + "'", ErrorKind::kRefusedInput);
  Target target = Target::of(*kind);
  // Other kinds are complete without an id, so a `name` sent with them is not read.
  if (target_has_id(*kind)) {
    std::string name = BRINDO_TRY(required_str_arg(arguments, "name"));
    // `to` doubles as the kind word of the lookup: "project" and "area" select those rows, and any
    // other word that needs an id searches the contexts.
    target.id = BRINDO_TRY(resolve_by_name_or_id(*store, context.today, to, name));
  }
  BRINDO_TRY(move_task(*store, id, target));
  return task_summary_under(*store, id, "moved");
}

}  // namespace

void register_move_task_tool(ToolRegistry& tools) { tools.add("move_task", move_task_tool); }

}  // namespace brindo
