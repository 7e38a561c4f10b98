#pragma once
// One blocking GET over https for the updater (libcurl). Only https is spoken, redirects
// included; TLS is verified against the system's roots, or only against a given CA file.

#include <cstddef>
#include <string>

#include "core/base/error.h"
#include "updater/update_settings.h"

namespace brindo {

struct HttpsReply {
  long status = 0;
  std::string body;
};

// Fetches `url` whatever the reply's status; a reply body longer than `max_bytes` fails. A
// failure without a status (no connection, TLS refused, a stalled transfer, a scheme other
// than https) is an error with curl's description.
[[nodiscard]] Result<HttpsReply> https_get(const std::string& url, const UpdaterSettings& settings,
                                           std::size_t max_bytes);

// "404 Not Found": the status code and its standard reason phrase (the code alone for codes
// without one).
std::string http_status_text(long status);

}  // namespace brindo
