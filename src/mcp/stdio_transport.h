#pragma once
// MCP over a pair of byte streams (standard input and output): one JSON-RPC message per input
// line, one compact reply per output line, each reply written and flushed before the next line
// is read. Blank lines are skipped; a line that is not JSON gets the -32700 reply with `id`
// null; messages the router does not answer get no line at all.

#include "core/base/error.h"
#include "mcp/rpc_router.h"

namespace brindo {

// Serves lines read from file descriptor `in` and writes replies to `out` until `in` ends
// (success). Fails, ending the loop, when reading fails, when a line is not valid UTF-8, or when
// a reply cannot be written (for example because the client closed its end). Borrows both
// descriptors; closes neither.
[[nodiscard]] Status serve_lines(int in, int out, RpcRouter& router);

}  // namespace brindo
