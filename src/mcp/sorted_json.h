#pragma once
// The MCP server writes every JSON object with its members in ascending byte order of their
// keys, whatever order the code built them in; arrays keep their order. These writers apply
// that rule to any `Json` value.

#include <string>

#include "core/base/json.h"

namespace brindo {

// Compact text (no spaces or line breaks), UTF-8 written as is; invalid UTF-8 inside strings
// becomes U+FFFD.
std::string sorted_json_compact(const Json& value);

// Two-space indented text, one member or element per line, "{}" and "[]" for empty ones, no
// line end after the last bracket.
std::string sorted_json_pretty(const Json& value);

}  // namespace brindo
