#pragma once
// The MCP mode of the executable: chooses the database, opens it through the program's store
// under the server's own device id, and serves JSON-RPC on standard input/output or, with
// --http, on a loopback HTTP port. Starts no thread and builds no window.

#include <functional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/wall_clock.h"
#include "mcp/mcp_args.h"
#include "mcp/mcp_database.h"
#include "mcp/rpc_router.h"
#include "mcp/tool_registry.h"

namespace brindo {

// What the MCP mode needs from the rest of the program; the executable fills it in.
struct McpServices {
  // The database path when the command line has no --db (the desktop program's settings).
  std::function<Result<std::string>()> default_database_path;
  // Opens the database at `path` (creating the file, not its folder) and makes the server's own
  // device id (meta key "device_id_claude") the one its changes are written under. Its error
  // ends the MCP mode; a failed open should carry the context "opening {path}".
  std::function<Result<McpDatabase>(const std::string& path)> open_database;
  // The tools that "tools/call" runs.
  ToolRegistry tools;
  // The clock of every tool call.
  const WallClock* clock = &SystemClock::instance();
  // Serves HTTP for --http until SIGTERM or SIGINT (success) or the error that stopped it
  // (mcp_serve_http, http_transport.h). The program loads the HTTP transport only then;
  // without it --http fails with "this program serves no HTTP".
  std::function<Status(RpcRouter& router, const HttpOptions& options)> serve_http;
};

// Runs the MCP mode for the command line `args` (program path first). Success means standard
// input ended or, with --http, SIGTERM or SIGINT came; the database is closed before it
// returns. The argument errors are "--db needs a value" (before anything is opened), then, once
// the database is open, "--http needs a value", "--http needs --token", "--token needs a value"
// and "the token must be at least 24 characters".
[[nodiscard]] Status mcp_run(const std::vector<std::string>& args, const McpServices& services);

// mcp_run as the process runs it: ignores SIGPIPE (a client that goes away is then a write
// error), and returns the exit status: 0 on success; on failure it writes the error's full chain
// and a line end to standard error and returns 1.
int mcp_main(const std::vector<std::string>& args, const McpServices& services);

}  // namespace brindo
