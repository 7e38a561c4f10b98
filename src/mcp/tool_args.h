#pragma once
// Reading a tool call's arguments. A text counts only when it is a JSON string that is not
// empty after trimming Unicode White_Space at both ends, and the tool gets it trimmed; a
// boolean counts only when it is JSON true or false. Anything else counts as absent.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/json.h"

namespace brindo {

// The trimmed text under `key`, or the error "missing '<key>'".
[[nodiscard]] Result<std::string> required_str_arg(const Json& arguments, std::string_view key);

// The trimmed text under `key`, or nothing.
std::optional<std::string> optional_str_arg(const Json& arguments, std::string_view key);

// The boolean under `key`, or nothing.
std::optional<bool> bool_arg(const Json& arguments, std::string_view key);

// The member under `key`, or null when there is none (also when `arguments` is no object).
const Json* find_arg(const Json& arguments, std::string_view key);

// The "missing '<key>'" error.
Error missing_arg(std::string_view key);

}  // namespace brindo
