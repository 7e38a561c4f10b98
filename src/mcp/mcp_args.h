#pragma once
// The MCP mode's command-line switches. Each switch is the first argument equal to it exactly;
// its value is the argument right after it, whatever that is; later repetitions are ignored.
// Every other argument (the program path, --mcp, stray words) is ignored.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

// The value of switch `name`, or nothing when the switch is absent. Fails with
// "{name} needs a value" when the switch is the last argument.
Result<std::optional<std::string>> switch_value(std::span<const std::string> args,
                                                std::string_view name);

struct HttpOptions {
  std::string address;  // host or IP address, ":" and a port
  std::string token;    // the secret first segment of the endpoint path
};

// The HTTP options when --http is present, else nothing. Fails with "--http needs a value",
// "--http needs --token", "--token needs a value" or "the token must be at least 24
// characters" (counted in UTF-8 bytes).
Result<std::optional<HttpOptions>> http_options(std::span<const std::string> args);

// True when any argument is exactly "--mcp".
bool wants_mcp_mode(std::span<const std::string> args);

}  // namespace brindo
