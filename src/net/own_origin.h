#pragma once
// Whether a request to a loopback HTTP server comes from that server's own address rather than
// from a web page elsewhere. A page of any site can make the browser send requests to a
// loopback port: under a name of its own that it points at 127.0.0.1 (DNS rebinding: the Host
// header then names that site), or to the port itself (its Origin names the page's site, or is
// "null" for a sandboxed frame or a local file).

#include <string>
#include <string_view>

namespace brindo::net {

struct OwnAddress {
  std::string host;  // the numeric address the server is bound at: "127.0.0.1", "::1"
  int port = 0;
};

// A header value without the blanks (spaces, tabs, a carriage return at its end) around it.
std::string_view trim_blanks(std::string_view value);

// Both take a header's value without blanks around it.

// A Host header value that names this server: its address or "localhost" (any letter case),
// an IPv6 address in brackets, and its port after ":" (none stands for 80).
bool is_own_host(std::string_view host, const OwnAddress& own);

// An Origin header value that names this server: "http://" and a host as is_own_host takes it,
// nothing after. "null" and every other origin are not this server's.
bool is_own_origin(std::string_view origin, const OwnAddress& own);

}  // namespace brindo::net
