/*
 * Hashes the message in one libsodium call, initialising the library first.
 */
#include "net/sha256.h"

#include <sodium.h>

#include "net/sodium_ready.h"

namespace brindo {

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> message) {
  static_assert(crypto_hash_sha256_BYTES == 32);
  ensure_sodium();
  // Left uninitialised, as the hash writes all 32 bytes.
  std::array<std::uint8_t, 32> digest;
  crypto_hash_sha256(digest.data(), message.data(), message.size());
  return digest;
}

}  // namespace brindo
