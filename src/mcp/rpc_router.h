#pragma once
// The JSON-RPC 2.0 router of the MCP server: answers one parsed message with a reply object,
// or with nothing for a message that must not be answered (no `id`, or not an object). It
// serves "initialize", "ping", "tools/list" and "tools/call"; every other method gets the
// -32601 error. Tool failures are never JSON-RPC errors: they are results with `isError` true.
// The router writes nothing; transports write its replies with sorted_json.h.

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/base/json.h"
#include "core/base/wall_clock.h"
#include "mcp/tool_registry.h"

namespace brindo {

inline constexpr std::string_view kMcpServerName = "brindo";
inline constexpr std::string_view kMcpServerVersion = "0.2.112";
inline constexpr std::string_view kMcpProtocolVersion = "2025-06-18";

class RpcRouter {
 public:
  // Borrows `tools`, `store` and `clock` for the router's whole life.
  RpcRouter(const ToolRegistry& tools, Store* store, std::filesystem::path files_dir,
            const WallClock& clock);

  // The reply to `message`, or nothing. Never fails; runs at most one tool to its end.
  std::optional<Json> handle(const Json& message);

 private:
  Json call_tool(const Json& params);

  const ToolRegistry& tools_;
  Store* store_;
  std::filesystem::path files_dir_;
  const WallClock& clock_;
};

// The reply a transport writes for a message it could not read as JSON:
// {"error": {"code": -32700, "message": message}, "id": null, "jsonrpc": "2.0"}.
Json parse_error_reply(std::string_view message);

// The local date of `ms` (milliseconds since the Unix epoch) as "YYYY-MM-DD".
std::string local_day_text(std::int64_t ms);

}  // namespace brindo
