#pragma once
// Byte buffers: envelopes, payloads, request bodies and digests.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindo {

using Bytes = std::vector<std::uint8_t>;

inline Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace brindo
