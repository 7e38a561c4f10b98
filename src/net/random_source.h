#pragma once
// Where keys and nonces come from. Production code draws from the operating system; tests hand
// in a source of their own to fix a nonce or to make the source fail.

#include <cstdint>
#include <span>

#include "core/base/error.h"

namespace brindo {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Fills `out` completely, or fails with "no randomness: <the source's own error text>".
  [[nodiscard]] virtual Status fill(std::span<std::uint8_t> out) = 0;
};

// The operating system's random source (getrandom(2)). Safe to use from any thread.
RandomSource& system_random();

}  // namespace brindo
