#pragma once
// Text forms of the browser sign-in: unpadded base64url, percent-encoding and reading one
// parameter of a query.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brindo {

// RFC 4648 section 5 (A-Z, a-z, 0-9, "-", "_"), without "=" at the end.
std::string base64url_encode(std::span<const std::uint8_t> bytes);

// Every byte outside A-Z, a-z, 0-9, "-", ".", "_", "~" as "%" and two upper-case hex digits.
std::string percent_encode(std::string_view text);

// The decoded value of the first "name=value" part of `query` (split at "&") whose name equals
// `name` byte for byte; parts without "=" do not count. Decoding: "+" is a space, "%" and two
// hex digits the byte they give, anything else (a lone "%" too) stays; the bytes are then read
// as UTF-8 with invalid sequences replaced by U+FFFD. Nothing when no part matches.
std::optional<std::string> query_param(std::string_view query, std::string_view name);

}  // namespace brindo
