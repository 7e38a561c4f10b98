// The process entry: picks the mode from the command line. Any argument that is exactly
// "--mcp" runs the MCP server (no window is ever built); otherwise the desktop application.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mcp/mcp_args.h"
#include "mcp/mcp_database.h"
#include "mcp/mcp_run.h"

namespace {

// The database path of the MCP mode without --db: the desktop settings' `db`, else brindo.db in
// the data folder.
brindo::Result<std::string> default_database_path() {
  std::filesystem::path folder = BRINDO_TRY(brindo::appdata_data_folder());
  return brindo::database_path_from_settings(folder);
}

// The store is not linked into the program yet: the server runs without a database, so the
// handshake, the catalogue and the transports work and no tool is registered.
brindo::Result<brindo::McpDatabase> open_database(const std::string&) {
  return brindo::McpDatabase{};
}

brindo::McpServices mcp_services() {
  brindo::McpServices services;
  services.default_database_path = default_database_path;
  services.open_database = open_database;
  return services;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (brindo::wants_mcp_mode(args)) return brindo::mcp_main(args, mcp_services());
  std::fputs("brindo: the desktop window is not built yet; start with --mcp for the MCP server\n",
             stderr);
  return 1;
}
