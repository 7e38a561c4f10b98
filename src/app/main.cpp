// The process entry: picks the mode from the command line. Any argument that is exactly
// "--mcp" runs the MCP server (no window is ever built); otherwise the desktop application
// (desktop_run.h).

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop_run.h"
#include "app/mcp_http_module.h"
#include "core/settings/data_paths.h"
#include "core/store/meta_keys.h"
#include "core/store/store.h"
#include "mcp/mcp_args.h"
#include "mcp/mcp_database.h"
#include "mcp/mcp_run.h"
#include "mcp/tools.h"

namespace {

// The MCP mode without --db opens the database the desktop opens without BRINDO_DB.
brindo::Result<std::string> default_database_path() {
  return BRINDO_TRY(brindo::settings_database_path()).string();
}

// Opens the store, maps its file, and switches it to the server's own device id, so that the
// assistant's changes and undo history stay apart from the window's.
brindo::Result<brindo::McpDatabase> open_database(const std::string& path) {
  auto store = std::make_shared<brindo::Store>(BRINDO_TRY(brindo::open_store(path)));
  // A server started for one request reads each page once: mapped, the file's pages are read
  // in place instead of copied into freshly allocated cache memory, one system call each.
  BRINDO_TRY(brindo::map_database_file(*store));
  BRINDO_TRY(brindo::meta_init(*store, brindo::meta_key::kMcpDeviceId));
  return brindo::McpDatabase{store.get(), store};
}

brindo::McpServices mcp_services() {
  brindo::McpServices services;
  services.default_database_path = default_database_path;
  services.open_database = open_database;
  brindo::register_tools(services.tools);
  services.serve_http = brindo::serve_http_from_module;
  return services;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (brindo::wants_mcp_mode(args)) return brindo::mcp_main(args, mcp_services());
  return brindo::run_desktop(argc, argv);
}
