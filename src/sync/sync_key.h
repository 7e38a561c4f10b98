#pragma once
// The 32-byte keys of sync and sharing (the account's sync secret, a shared project's space key,
// an invite key), their text form, and every value derived from a key.
//
// Text form ("sync code"): the key in RFC 4648 base32 without "=", cut into 13 groups of 4
// joined by "-" (64 characters, upper case). The compact form drops the dashes (52 characters).
//
// Derived values are HMAC-SHA-256 of the key over a fixed label; the labels below are part of
// the wire format and must never change.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "net/random_source.h"

namespace brindo {

using SyncKey = std::array<std::uint8_t, 32>;

inline constexpr std::string_view kAccountLabel = "brindo-account";
inline constexpr std::string_view kAuthLabel = "brindo-auth";
inline constexpr std::string_view kPersonLabel = "brindo-person";
inline constexpr std::string_view kSpaceLabel = "brindo-space";
inline constexpr std::string_view kEncryptionLabel = "brindo-encrypt";

// The canonical 64-character text of `key`. Never fails.
std::string format_sync_code(const SyncKey& key);

// Reads a code as a person types or pastes it: every character but ASCII letters and digits is
// dropped, the rest upper-cased and decoded as strict base32 that must give exactly 32 bytes.
// Every failure is "That sync code is not valid".
[[nodiscard]] Result<SyncKey> parse_sync_code(std::string_view text);

// `code` with every "-" removed.
std::string compact_sync_code(std::string_view code);

// A new key from `random`. Fails with "no randomness: ..." when the source fails.
[[nodiscard]] Result<SyncKey> random_key(RandomSource& random = system_random());

// Standard HMAC over SHA-256 (RFC 2104).
std::array<std::uint8_t, 32> hmac_sha256(const SyncKey& key, std::span<const std::uint8_t> message);

// The account's name on the sync server: 32 lower-hex characters.
std::string account_id(const SyncKey& secret);
// The bearer token of every request: 64 lower-hex characters.
std::string auth_token(const SyncKey& secret);
// This user's id in shared projects: 8 lower-hex characters.
std::string person_id(const SyncKey& secret);
// A shared project's space on the sync server: 32 lower-hex characters.
std::string space_id(const SyncKey& space_key);
// The key of the envelopes sealed under `key`.
SyncKey encryption_key(const SyncKey& key);

}  // namespace brindo
