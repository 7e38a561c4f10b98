#pragma once
// Strict Base64 (RFC 4648 standard alphabet, "=" padding to a multiple of four) for files the
// page hands over, with the fault and its place when the text does not decode.

#include <string>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

// The decoded bytes. Faults, tested in this order: "invalid length at N" (N: the largest
// multiple of four not above the length), then per character "invalid symbol at N" (a byte
// outside the alphabet, padding anywhere but the end), "invalid padding length at N" (three or
// more "=" at the end) and "non-zero trailing bits at N" (the last character before the padding
// carries bits the output does not use); N is the byte offset of the fault.
[[nodiscard]] Result<std::string> decode_base64_strict(std::string_view text);

}  // namespace brindo
