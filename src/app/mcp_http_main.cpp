// The MCP HTTP module's entry (mcp_http_module.h).

#include <type_traits>

#include "app/mcp_http_module.h"
#include "mcp/http_transport.h"

extern "C" __attribute__((visibility("default"))) brindo::Status brindo_mcp_serve_http(
    const brindo::McpHttpModuleRequest& request) {
  using namespace brindo;
  // Checked before either pointer is read, as another build may lay the request out differently.
  if (request.version != kMcpHttpModuleVersion)
    return fail("the MCP HTTP module belongs to another build of the program");
  return mcp_serve_http(*request.router, *request.options);
}

// The loader casts an untyped address to this type, so a changed signature must fail here, at
// compile time.
static_assert(std::is_same_v<decltype(&brindo_mcp_serve_http), brindo::McpHttpModuleEntry>);
