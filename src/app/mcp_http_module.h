#pragma once
// MCP over HTTP as a module of its own, brindo-mcp-http.so: only `brindo --mcp --http` loads
// it, so the server on standard input/output never loads the HTTP library and the TLS and
// compression libraries behind it. The module holds the HTTP transport (mcp/http_transport.h);
// the router and the core it calls are resolved against the program that opened it.

#include "app/module_loader.h"
#include "core/base/error.h"
#include "mcp/mcp_args.h"
#include "mcp/rpc_router.h"

namespace brindo {

inline constexpr ModuleFile kMcpHttpModule{.what = "the MCP HTTP module",
                                           .file = "brindo-mcp-http.so",
                                           .entry = "brindo_mcp_serve_http",
                                           .missing_hint = "install it beside the program"};
// Raised whenever McpHttpModuleRequest or the entry's meaning changes.
inline constexpr int kMcpHttpModuleVersion = 1;

struct McpHttpModuleRequest {
  int version = kMcpHttpModuleVersion;
  RpcRouter* router = nullptr;
  const HttpOptions* options = nullptr;
};

// mcp_serve_http on the request's router and options; fails with "the MCP HTTP module belongs
// to another build of the program" when the request's version is not the module's.
using McpHttpModuleEntry = Status (*)(const McpHttpModuleRequest&);

// Loads the module beside the program and serves through it: the program's
// McpServices::serve_http. A module that cannot be loaded is the error (module_loader.h).
[[nodiscard]] Status serve_http_from_module(RpcRouter& router, const HttpOptions& options);

}  // namespace brindo
