/*
 * Looks up single members of a tool call's arguments and checks their type. The typed readers go
 * through find_arg, and required_str_arg builds on optional_str_arg, so blank text or a number is
 * reported as missing.
 */
#include "mcp/tool_args.h"

#include "core/base/text.h"

namespace brindo {

// The pointer leads into `arguments`, so it must not be kept after that value changes or goes
// away.
const Json* find_arg(const Json& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  auto it = arguments.find(std::string(key));
  return it == arguments.end() ? nullptr : &*it;
}

Error missing_arg(std::string_view key) { return Error("missing '" + std::string(key) + "'"); }

std::optional<std::string> optional_str_arg(const Json& arguments, std::string_view key) {
  const Json* value = find_arg(arguments, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  std::string_view trimmed = trim_white_space(value->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  // Copied because `trimmed` is only a view into the JSON string.
  return std::string(trimmed);
}

Result<std::string> required_str_arg(const Json& arguments, std::string_view key) {
  std::optional<std::string> text = optional_str_arg(arguments, key);
  if (!text) return std::unexpected(missing_arg(key));
  return std::move(*text);
}

std::optional<bool> bool_arg(const Json& arguments, std::string_view key) {
  const Json* value = find_arg(arguments, key);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

}  // namespace brindo
