#pragma once
// The plain SHA-256 digest (FIPS 180-4).

#include <array>
#include <cstdint>
#include <span>

namespace brindo {

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> message);

}  // namespace brindo
