#pragma once
// Base64 with the RFC 4648 standard alphabet, "=" filling the last group: the form of the sync
// wire, the MCP file tool and signature files. Decoding is strict: no white space, a length that
// is a multiple of four, the padding present (and only at the end) and the unused bits of the
// last character zero.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brindo {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// The decoded bytes, or nothing when `text` is not canonical base64.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// The number of bytes `text` decodes to, judged by its length and padding alone (its other
// characters are not looked at); nothing when those already show it is not canonical base64.
std::optional<std::size_t> base64_decoded_size(std::string_view text);

// Decodes `text` without holding its bytes whole: `take` receives them in order, in pieces of
// at most 48 KiB. Gives false at the first fault of the text (after handing over the pieces
// before it) or as soon as `take` answers false; true once every byte was taken.
bool base64_decode_pieces(std::string_view text,
                          const std::function<bool(std::span<const std::uint8_t>)>& take);

}  // namespace brindo
