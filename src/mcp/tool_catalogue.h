#pragma once
// The answer to "tools/list": the 22 tools the server offers, each with its name, the
// description an assistant reads to choose it, and the JSON Schema of its arguments.

#include <string>
#include <vector>

#include "core/base/json.h"

namespace brindo {

// The catalogue: an array of 22 entries {name, description, inputSchema}, built anew on each
// call. Reads nothing and cannot fail.
Json tool_list();

// An input schema: {"type": "object", "properties": properties, "required": [names...]}.
Json object_schema(Json properties, const std::vector<std::string>& required);

// The input schema of a tool that takes the task fields plus `extra` (an extra property of the
// same name replaces the task field), with `required` as the only required argument.
Json task_schema(const Json& task_fields, const Json& extra, const std::string& required);

}  // namespace brindo
