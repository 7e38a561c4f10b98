#pragma once
// The one-time secrets of one browser sign-in (OAuth 2.0 with PKCE, RFC 7636, method S256).
// They live only for the duration of the sign-in and are never written anywhere.

#include <cstddef>
#include <string>

#include "core/base/error.h"
#include "net/bytes.h"
#include "net/random_source.h"

namespace brindo {

struct PkceCodes {
  std::string verifier;   // 32 random bytes, base64url: 43 characters
  std::string challenge;  // SHA-256 of the verifier's characters, base64url: 43 characters
  std::string state;      // 16 random bytes, base64url: 22 characters
};

// `count` bytes of `random`; a failing source gives "random: " and the source's own text.
[[nodiscard]] Result<Bytes> random_bytes(RandomSource& random, std::size_t count);

[[nodiscard]] Result<PkceCodes> make_pkce_codes(RandomSource& random);

}  // namespace brindo
