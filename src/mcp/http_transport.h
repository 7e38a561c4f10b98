#pragma once
// MCP over HTTP on a loopback address. A client POSTs one JSON-RPC message, or a batch (a JSON
// array), to "/" + token + "/mcp"; the answer is "200 OK" with the reply (or the array of
// replies), "202 Accepted" when nothing is answered, "400 Bad Request" with the -32700 object
// when the body is not one JSON value, "404 Not Found" for any other path, "405 Method Not
// Allowed" for any other method, "413 Payload Too Large" for a body over 1,000,000 bytes. A
// request whose Host or Origin header names anything but this server's own address and port
// (a web page of another site, an Origin of "null" included) gets "403 Forbidden" before any of
// that. Every answer closes its connection. The calling thread takes connections and holds them
// until their heads have come (net::DeadlineServer); up to 32 requests are then read and
// answered at once on threads of the server's own, while the router takes them one at a time in
// the order they came, a batch's messages all in its one turn, so nothing another client sent
// runs between them. A request that has not arrived whole within 5 seconds of its connection
// being taken is dropped, so a client that trickles bytes or stays silent never holds the
// others up.

#include <memory>

#include "core/base/error.h"
#include "mcp/mcp_args.h"
#include "mcp/rpc_router.h"

namespace brindo {

class McpHttpServer {
 public:
  // Binds the listening socket. Fails with "listening on {address}: {reason}" when the address
  // is not a loopback address or cannot be bound. Borrows `router` for the server's life.
  static Result<std::unique_ptr<McpHttpServer>> listen(RpcRouter& router,
                                                       const HttpOptions& options);
  ~McpHttpServer();

  // The bound port (useful when the address asked for port 0).
  int port() const;

  // Accepts and answers connections until stop() is called (success) or the listening socket
  // fails (error). Failed connections are reported on standard error as "request failed: ...".
  [[nodiscard]] Status serve();

  // Makes serve() return; may be called from another thread.
  void stop();

 private:
  struct Impl;
  explicit McpHttpServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Listens and serves until SIGTERM or SIGINT comes, then returns success, so that the caller
// closes the store as at any other end (its write-ahead log written back and removed); else
// returns with the error that stopped the server. Blocks both signals in the calling thread
// for good; call it before any other thread starts.
[[nodiscard]] Status mcp_serve_http(RpcRouter& router, const HttpOptions& options);

}  // namespace brindo
