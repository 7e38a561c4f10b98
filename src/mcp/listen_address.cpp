/*
 * Splits a listen address into host and port and accepts only loopback hosts, so that the caller
 * gets numeric addresses to bind. The port is checked before the host, so when both are bad the
 * port error is reported.
 */
#include "mcp/listen_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace brindo {
namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

bool is_loopback_host(const std::string& host) {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  }
  return false;
}

}  // namespace

Result<ListenAddress> parse_listen_address(std::string_view text) {
  // The last colon separates the port, so an unbracketed "::1:8765" still gives host "::1" and
  // port 8765.
  std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    return fail("give a host and a port, such as 127.0.0.1:8765", ErrorKind::kRefusedInput);
  }
  std::string_view host = text.substr(0, colon);
  std::string_view port_text = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }

  // At most five digits keeps std::stoi below from overflowing; 99999 gets through here and is
  // refused by the range test.
  if (port_text.empty() || port_text.size() > 5 ||
      !std::ranges::all_of(port_text, [](char c) { return c >= '0' && c <= '9'; })) {
    return fail("invalid port number", ErrorKind::kRefusedInput);
  }
  int port = std::stoi(std::string(port_text));
  if (port > 65535) return fail("invalid port number", ErrorKind::kRefusedInput);

  ListenAddress address;
  address.port = port;
  if (equals_ignoring_ascii_case(host, "localhost")) {
    address.hosts = {"127.0.0.1", "::1"};
  } else if (is_loopback_host(std::string(host))) {
    address.hosts = {std::string(host)};
  } else {
    return fail("the MCP server listens only on this computer: use 127.0.0.1, ::1 or localhost",
                ErrorKind::kRefusedInput);
  }
  return address;
}

}  // namespace brindo
