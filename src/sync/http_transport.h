#pragma once
// The blocking HTTP exchange beneath the sync client, behind an interface so that tests can
// answer requests themselves.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/error.h"

namespace brindo {

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::optional<std::string> body;                           // raw bytes of a POST
  // False for requests that carry a bearer token: a redirect is then given back as it came
  // instead of being followed to wherever it points.
  bool follow_redirects = true;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  // The final reply's header lines as (name, value), the value trimmed of white space.
  std::vector<std::pair<std::string, std::string>> headers = {};

  // The value of the first header called `name` (compared without regard to letter case).
  std::optional<std::string> header(std::string_view name) const;
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Sends `request` and gives the final reply whatever its status. A failure without a status
  // (name not resolved, connection or TLS refused, deadline passed, malformed URL) is an error
  // whose message describes it. One transport is used by one thread at a time.
  [[nodiscard]] virtual Result<HttpResponse> send(const HttpRequest& request) = 0;
};

inline constexpr std::chrono::seconds kSyncRequestDeadline{60};
// Replies longer than this are refused as a transport failure.
inline constexpr std::size_t kMaxReplyBytes = 256u << 20;

// libcurl: one connection pool per transport, an overall deadline per request (connect, TLS,
// upload, wait and download together), TLS verified against the system's bundle of public web
// root authorities, no User-Agent and no "Expect: 100-continue", redirects followed to https only
// (and to http when the request itself went to plain http).
std::unique_ptr<HttpTransport> make_curl_transport(
    std::chrono::milliseconds deadline = kSyncRequestDeadline);

}  // namespace brindo
