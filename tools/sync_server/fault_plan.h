#pragma once
// Faults that tests ask the server to play on its next calls: a fixed status and body, a delay,
// or, on pulls, a corrupted blob, a blob replayed from before the position, or a page that does
// not move past the position. Each fault names the endpoint path it waits for and how many
// calls it affects; it is used up one call at a time. Thread-safe.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"

namespace brindo::sync_server {

enum class FaultKind {
  Status,   // answer with `status` and `body` instead of the real reply
  Delay,    // wait `delay_ms` before handling the call
  Corrupt,  // pulls: every blob of the page has one bit of its last byte flipped
  Replay,   // pulls: the newest blob at or before the position comes again, first in the page
  Stuck,    // pulls: the page carries the position itself as every seq, so it never advances
};

// Which calls of a path a fault matches: all, only account calls, or only calls with `space`.
enum class FaultScope { Any, Account, Space };

struct Fault {
  std::string path;  // e.g. "/v1/pull"
  FaultKind kind = FaultKind::Status;
  FaultScope scope = FaultScope::Any;
  int count = 1;
  int status = 500;
  std::string body;            // for Status; sent as application/json when it parses as JSON
  std::int64_t delay_ms = 0;   // for Delay
  bool after_handler = false;  // for Status: the real call runs first, then its reply is replaced

  // Reads the admin form: {"path", "kind", "scope", "count", "status", "body", "delay_ms",
  // "after_handler"}; only "path" and "kind" are required. Kinds: "status", "delay", "corrupt",
  // "replay", "stuck"; scopes: "any", "account", "space".
  static Result<Fault> from_json(const Json& value);
};

class FaultPlan {
 public:
  void add(Fault fault);
  void clear();
  // The faults that apply to this call, each used up once; faults that reach zero are dropped.
  std::vector<Fault> take(std::string_view path, bool has_space);

 private:
  std::mutex mutex_;
  std::vector<Fault> faults_;
};

}  // namespace brindo::sync_server
