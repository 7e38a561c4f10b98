#pragma once
// The group a peer address counts in, for bounds per address: an IPv4 address alone (also one
// mapped into IPv6), an IPv6 address by its /64 network, which one host holds whole as easily
// as a single address. Anything else is its own group.

#include <string>

namespace brindo::sync_server {

std::string peer_group(const std::string& address);

}  // namespace brindo::sync_server
