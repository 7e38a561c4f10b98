/*
 * Takes the MCP mode from command line to exit status. mcp_run settles and checks the path before
 * opening anything, builds one router over the opened store, and hands it to HTTP or to the
 * standard streams; mcp_main turns the resulting Status into the exit code. BRINDO_TRY returns
 * early on an error, so a later step runs only when the earlier ones succeeded.
 */
#include "mcp/mcp_run.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>

#include "core/settings/data_paths.h"
#include "mcp/mcp_args.h"
#include "mcp/rpc_router.h"
#include "mcp/stdio_transport.h"

namespace brindo {

Status mcp_run(const std::vector<std::string>& args, const McpServices& services) {
  std::optional<std::string> db = BRINDO_TRY(switch_value(args, "--db"));
  // An empty path would open SQLite's throwaway temporary database, losing every change.
  if (db && db->empty()) return fail("--db needs a value", ErrorKind::kRefusedInput);
  if (!db) {
    if (!services.default_database_path)
      return fail("no database given: use --db PATH", ErrorKind::kRefusedInput);
    db = BRINDO_TRY(services.default_database_path());
  }
  const std::string& path = *db;
  BRINDO_TRY(check_database_path(path));

  // Declared before the router that borrows its store, so on return the router is destroyed first
  // and `owner` is released after it.
  McpDatabase database = BRINDO_TRY(services.open_database(path));
  RpcRouter router(services.tools, database.store, files_dir_of(path), *services.clock);

  std::optional<HttpOptions> http = BRINDO_TRY(http_options(args));
  if (http) {
    if (!services.serve_http) return fail("this program serves no HTTP");
    return services.serve_http(router, *http);
  }
  return serve_lines(STDIN_FILENO, STDOUT_FILENO, router);
}

int mcp_main(const std::vector<std::string>& args, const McpServices& services) {
  std::signal(SIGPIPE, SIG_IGN);
  Status status = mcp_run(args, services);
  if (status) return 0;
  std::string line = status.error().full() + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  return 1;
}

}  // namespace brindo
