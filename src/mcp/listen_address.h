#pragma once
// The address the HTTP transport listens on. The server serves only this computer: an address
// outside 127.0.0.0/8 and ::1 (or the name localhost) is refused before anything is bound.

#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"

namespace brindo {

struct ListenAddress {
  std::vector<std::string> hosts;  // numeric hosts to try in order; the first that binds is used
  int port = 0;                    // 0 lets the system choose
};

// Reads "HOST:PORT" (an IPv6 host may be written in brackets, "[::1]:8765"). "localhost" (any
// letter case) stands for 127.0.0.1, then ::1. Fails on a missing or bad port and on any host
// that is not a loopback address.
Result<ListenAddress> parse_listen_address(std::string_view text);

}  // namespace brindo
