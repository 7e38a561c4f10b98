#pragma once
// The envelope: the byte form of everything stored on the sync server.
//
//   nonce (24 bytes) | XChaCha20-Poly1305 ciphertext of the raw-DEFLATE payload | tag (16 bytes)
//
// The cipher key is `encryption_key` of the envelope's key; the associated data is the fixed
// label below, authenticated but never sent. There is no header and no version field.

#include <span>
#include <string_view>

#include "core/base/error.h"
#include "net/bytes.h"
#include "net/random_source.h"
#include "sync/payload_records.h"
#include "sync/sync_key.h"

namespace brindo {

inline constexpr std::string_view kEnvelopeLabel = "brindo-v1";
// What opening says of an envelope sealed under another key (or changed on the way).
inline constexpr std::string_view kUndecryptable =
    "Sync data could not be decrypted: is the sync code the same on every device?";

// Compresses, encrypts and authenticates `payload` under `key` with a fresh nonce from
// `random`. Errors: "no randomness: ...", "encryption failed", or zlib's own text.
[[nodiscard]] Result<Bytes> seal_envelope(const SyncKey& key, std::span<const std::uint8_t> payload,
                                          RandomSource& random = system_random());

// Gives back the payload. Errors: "sync data too short" (fewer than 25 bytes),
// "Sync data could not be decrypted: is the sync code the same on every device?" (wrong key or
// any changed byte), "corrupt deflate stream", "incomplete deflate stream", and
// "sync data too large" (more than 64 MiB once inflated).
[[nodiscard]] Result<Bytes> open_envelope(const SyncKey& key,
                                          std::span<const std::uint8_t> envelope);

// Seals the compact JSON array of `changes` ("[]" for none).
[[nodiscard]] Result<Bytes> seal_changes(const SyncKey& key, std::span<const RemoteChange> changes,
                                         RandomSource& random = system_random());

}  // namespace brindo
