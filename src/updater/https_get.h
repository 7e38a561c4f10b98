#pragma once
// One blocking GET over https for the updater, through the program's HTTP client (net/). Only
// https is spoken, redirects included; TLS is verified against the system's roots, or only
// against a given CA file.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "updater/update_settings.h"

namespace brindo {

struct HttpsReply {
  long status = 0;
  std::string body;
};

// Fetches `url` whatever the reply's status; a reply body longer than `max_bytes` fails with
// kReplyTooLarge (a declared Content-Length before the body is read). A failure without a status
// (no connection, TLS refused, a stalled transfer, a scheme other than https) is an error with
// curl's description.
[[nodiscard]] Result<HttpsReply> https_get(const std::string& url, const UpdaterSettings& settings,
                                           std::size_t max_bytes);

// Fetches `url` into the file open for writing at `into` (which the caller owns and closes),
// whatever the reply's status, and gives the status. The body goes to the file as it arrives
// and is never held whole: a Content-Length above `max_bytes` is refused before any of the body
// is read, and a body without one once it passes `max_bytes`, with at most `max_bytes` written.
// Failures as https_get's, or the system's message when writing the file fails.
[[nodiscard]] Result<long> https_download(const std::string& url, const UpdaterSettings& settings,
                                          std::size_t max_bytes, int into);

// The refusal of a reply larger than its cap.
inline constexpr std::string_view kReplyTooLarge = "the reply is larger than the updater accepts";

}  // namespace brindo
