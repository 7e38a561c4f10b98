#pragma once
// Whether a request to a loopback HTTP server comes from that server's own site rather than
// through a web page of another (own_origin.h): every Host and every Origin header it carries
// names the server. A request without them (not from a browser) passes. Header only, for the
// loopback servers that link the HTTP library: the MCP HTTP transport and the page host.

#include <httplib.h>

#include <string_view>

#include "net/own_origin.h"

namespace brindo::net {

inline bool from_own_site(const httplib::Request& req, const OwnAddress& own) {
  const auto all_own = [&](const char* header,
                           bool (*own_value)(std::string_view, const OwnAddress&)) {
    const std::size_t count = req.get_header_value_count(header);
    for (std::size_t i = 0; i < count; ++i) {
      if (!own_value(trim_blanks(req.get_header_value(header, i)), own)) return false;
    }
    return true;
  };
  return all_own("Host", is_own_host) && all_own("Origin", is_own_origin);
}

}  // namespace brindo::net
