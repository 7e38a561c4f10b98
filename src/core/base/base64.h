#pragma once
// Base64 with the RFC 4648 standard alphabet, "=" filling the last group: the form of the sync
// wire, the MCP file tool and signature files. Decoding is strict: no white space, a length that
// is a multiple of four, the padding present (and only at the end) and the unused bits of the
// last character zero.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindo {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// The decoded bytes, or nothing when `text` is not canonical base64.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace brindo
