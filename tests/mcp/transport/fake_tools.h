#pragma once
// Tools that stand in for the real ones in transport tests: "say" answers a text, "broken"
// fails with a two-level error chain.

#include "mcp/tool_registry.h"

namespace brindo::testing {

inline ToolRegistry fake_tools() {
  ToolRegistry tools;
  tools.add("say", [](const Json& arguments, ToolContext&) -> Result<Json> {
    return Json(arguments.value("text", std::string("Done.")));
  });
  tools.add("broken", [](const Json&, ToolContext&) -> Result<Json> {
    return with_context(Result<Json>(fail("no such row")), "task t1 does not exist");
  });
  return tools;
}

}  // namespace brindo::testing
