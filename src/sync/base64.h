#pragma once
// Base64 as the sync wire uses it: RFC 4648 standard alphabet, "=" filling the last group.
// Decoding is strict: no white space, a length that is a multiple of four, the padding present
// and the unused bits of the last character zero.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sync/bytes.h"

namespace brindo {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// The decoded bytes, or nothing when `text` is not canonical base64.
std::optional<Bytes> base64_decode(std::string_view text);

}  // namespace brindo
