/*
 * Turns an address into a key for counting by parsing it as IPv6 and printing it again, so that
 * different spellings of one address give one key; text that does not parse, plain IPv4 included,
 * is returned as it came.
 */
#include "sync_server/peer_group.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>

namespace brindo::sync_server {

std::string peer_group(const std::string& address) {
  std::array<unsigned char, 16> v6{};
  if (::inet_pton(AF_INET6, address.c_str(), v6.data()) != 1) return address;
  constexpr std::array<unsigned char, 12> kMappedV4 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  char text[INET6_ADDRSTRLEN] = {};
  if (std::memcmp(v6.data(), kMappedV4.data(), kMappedV4.size()) == 0) {
    ::inet_ntop(AF_INET, v6.data() + kMappedV4.size(), text, sizeof text);
    return text;
  }
  // Bytes 8 to 15 are the host half; two addresses that differ only there give the same text.
  std::memset(v6.data() + 8, 0, 8);
  ::inet_ntop(AF_INET6, v6.data(), text, sizeof text);
  return std::string(text) + "/64";
}

}  // namespace brindo::sync_server
