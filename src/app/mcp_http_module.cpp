/*
 * Loads the HTTP module on demand and forwards the call to its entry; a failed load returns early
 * with its error.
 */
#include "app/mcp_http_module.h"

namespace brindo {

Status serve_http_from_module(RpcRouter& router, const HttpOptions& options) {
  void* entry = BRINDO_TRY(load_module(kMcpHttpModule));
  return reinterpret_cast<McpHttpModuleEntry>(entry)({.router = &router, .options = &options});
}

}  // namespace brindo
