#pragma once
// The program's one HTTP client: the blocking exchange beneath the sync client, the online To Do
// import and the updater, behind an interface so that tests can answer requests themselves.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/error.h"

namespace brindo {

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers = {};  // sent in this order
  std::optional<std::string> body = {};                           // raw bytes of a POST
  // False for requests that carry a bearer token: a redirect is then given back as it came
  // instead of being followed to wherever it points.
  bool follow_redirects = true;
  // When set, the reply's body goes here piece by piece as it arrives instead of into
  // HttpResponse::body; answering false stops the transfer, and the reply is then given back
  // with its status and without an error (the sink knows why it stopped).
  std::function<bool(std::string_view piece)> body_sink = {};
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

inline constexpr std::chrono::seconds kDefaultRequestDeadline{60};
// Replies longer than this are refused as a transport failure.
inline constexpr std::size_t kMaxReplyBytes = 256u << 20;

// How the libcurl client talks; the defaults are the sync client's.
struct HttpClientOptions {
  // The whole request (connect, TLS, upload, wait and download together); zero for none.
  std::chrono::milliseconds deadline = kDefaultRequestDeadline;
  // Making the connection; zero for libcurl's own limit.
  std::chrono::seconds connect_timeout{0};
  // A transfer that moves less than a byte a second for this long fails; zero for never.
  std::chrono::seconds stall_timeout{0};
  // Only https is spoken, redirects included. Otherwise plain http is spoken where the request
  // itself goes to http, and redirects lead to https only.
  bool https_only = false;
  std::string user_agent = {};  // none is sent when empty
  // TLS trusts only the certificates in this file when set, else the system's bundle of public
  // web root authorities.
  std::optional<std::filesystem::path> ca_file = {};
  // A reply body longer than this fails with `too_large_message`: by its Content-Length before
  // the body is read, else once the body passes it.
  std::size_t max_reply_bytes = kMaxReplyBytes;
  std::string too_large_message = "the reply is larger than the client accepts";
  // Once its stop is asked for, a transfer in flight ends at once (the wait for the network is
  // woken) and every later one fails before it starts, with kTransferStoppedMessage of kind
  // kStopped. The program passes its threads' token (core/base/thread_group.h).
  std::stop_token stop = {};
};

inline constexpr std::string_view kTransferStoppedMessage = "the transfer was stopped";

// libcurl: one connection pool per transport, TLS verified, no "Expect: 100-continue", at most
// five redirects, an address without a scheme taken as https. Failures without a status are of
// kind kNetwork.
std::unique_ptr<HttpTransport> make_curl_transport(const HttpClientOptions& options);
// The sync client's transport with its own deadline for the whole request.
std::unique_ptr<HttpTransport> make_curl_transport(
    std::chrono::milliseconds deadline = kDefaultRequestDeadline);

}  // namespace brindo
