/*
 * Draws the verifier and the state from separate random bytes and derives the challenge from the
 * verifier; a failed draw ends the whole set.
 */
#include "mstodo_online/pkce.h"

#include <string_view>

#include "mstodo_online/url_text.h"
#include "net/sha256.h"

namespace brindo {
namespace {

constexpr std::string_view kSourcePrefix = "no randomness: ";

}  // namespace

Result<Bytes> random_bytes(RandomSource& random, std::size_t count) {
  Bytes bytes(count);
  if (auto filled = random.fill(bytes); !filled) {
    std::string_view text = filled.error().message();
    // Turns "no randomness: x" into "random: x" instead of stacking two prefixes.
    if (text.starts_with(kSourcePrefix)) text.remove_prefix(kSourcePrefix.size());
    return fail("random: " + std::string(text));
  }
  return bytes;
}

Result<PkceCodes> make_pkce_codes(RandomSource& random) {
  PkceCodes codes;
  codes.verifier = base64url_encode(BRINDO_TRY(random_bytes(random, 32)));
  const auto* chars = reinterpret_cast<const std::uint8_t*>(codes.verifier.data());
  // Hashes the 43 encoded characters, not the 32 raw bytes, because the server hashes the verifier
  // text it is sent.
  codes.challenge = base64url_encode(sha256({chars, codes.verifier.size()}));
  codes.state = base64url_encode(BRINDO_TRY(random_bytes(random, 16)));
  return codes;
}

}  // namespace brindo
