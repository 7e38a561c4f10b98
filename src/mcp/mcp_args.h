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

// The environment variable that may hold the HTTP token.
inline constexpr std::string_view kTokenEnvVar = "BRINDO_MCP_TOKEN";

// The HTTP options when --http is present, else nothing. The token comes from, first match
// wins: --token TOKEN; --token-file PATH (a regular file, owned by this user and readable by
// nobody else, its text without trailing line breaks and spaces); BRINDO_MCP_TOKEN. The last two
// keep the token off the command line, which every local user can read. Fails with
// "--http needs a value", "--http needs --token", "--token needs a value", "--token-file needs
// a value", a token file's fault ("reading the token file PATH: ..."), or "the token must be at
// least 24 characters" (counted in UTF-8 bytes).
Result<std::optional<HttpOptions>> http_options(std::span<const std::string> args);

// True when any argument is exactly "--mcp".
bool wants_mcp_mode(std::span<const std::string> args);

}  // namespace brindo
