/*
 * Fetches a URL over HTTPS for the updater, either into memory or piece by piece into an open file
 * descriptor. Both ways share one helper, which builds a new transport for each request from the
 * updater's settings and the caller's size limit. The HTTP status is handed back unjudged, so
 * callers must check it before using the body.
 */
#include "updater/https_get.h"

#include <span>

#include "core/base/atomic_file.h"
#include "net/http_transport.h"

namespace brindo {
namespace {

// One GET of `url` as the updater speaks it; `sink`, when set, takes the body as it arrives.
Result<HttpResponse> updater_get(const std::string& url, const UpdaterSettings& settings,
                                 std::size_t max_bytes,
                                 std::function<bool(std::string_view)> sink = {}) {
  const auto http = make_curl_transport(HttpClientOptions{
      .deadline = std::chrono::milliseconds(0),
      .connect_timeout = settings.connect_timeout,
      .stall_timeout = settings.stall_timeout,
      .https_only = true,
      .user_agent = "Brindo/" + settings.running_version,
      .ca_file = settings.ca_file,
      .max_reply_bytes = max_bytes,
      .too_large_message = std::string(kReplyTooLarge),
      .stop = settings.stop,
  });
  return http->send(HttpRequest{.method = "GET", .url = url, .body_sink = std::move(sink)});
}

}  // namespace

Result<HttpsReply> https_get(const std::string& url, const UpdaterSettings& settings,
                             std::size_t max_bytes) {
  HttpResponse reply = BRINDO_TRY(updater_get(url, settings, max_bytes));
  return HttpsReply{reply.status, std::move(reply.body)};
}

// The descriptor stays the caller's: it is not closed here, and after a failure it may already
// hold part of the body.
Result<long> https_download(const std::string& url, const UpdaterSettings& settings,
                            std::size_t max_bytes, int into) {
  // The sink can answer only true or false, so the error number is kept out here to be reported
  // after the transfer.
  int write_error = 0;
  const HttpResponse reply =
      BRINDO_TRY(updater_get(url, settings, max_bytes, [&](std::string_view piece) {
        write_error = write_all(
            into, std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
        return write_error == 0;
      }));
  if (write_error != 0) return fail_errno(write_error);
  return reply.status;
}

}  // namespace brindo
