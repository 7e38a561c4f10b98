/*
 * Converts 32-byte keys to typed text and back, and derives from a key the ids, token and
 * encryption key. Outgoing text passes through base32_encode and is then grouped by
 * format_sync_code; incoming text is normalised by parse_sync_code before base32_decode checks it
 * strictly. Derived values all run through derive, which applies hmac_sha256 to a label, and
 * derive_hex keeps the first bytes as hex. Callers need no setup, because hmac_sha256 readies
 * libsodium itself.
 */
#include "sync/sync_key.h"

#include <sodium.h>

#include <optional>

#include <vector>
#include "net/sodium_ready.h"

namespace brindo {
namespace {

constexpr std::string_view kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

std::string base32_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (const std::uint8_t b : bytes) {
    // Older bits pushed out of the 32-bit accumulator have already been written, so the overflow
    // loses nothing.
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out += kBase32[(acc >> bits) & 31];
    }
  }
  // A 32-byte key has 256 bits: 51 characters carry 255, and the last bit is padded with four
  // zeros, so character 52 is "A" or "Q".
  if (bits > 0) out += kBase32[(acc << (5 - bits)) & 31];
  return out;
}

// Strict base32 without padding: only alphabet characters, a length that base32 can produce,
// and the unused low bits of the last character zero.
std::optional<std::vector<std::uint8_t>> base32_decode(std::string_view text) {
  switch (text.size() % 8) {
    case 1:
    case 3:
    case 6:
      return std::nullopt;
    default:
      break;
  }
  std::vector<std::uint8_t> out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (const char c : text) {
    const std::size_t v = kBase32.find(c);
    if (v == std::string_view::npos) return std::nullopt;
    acc = (acc << 5) | static_cast<std::uint32_t>(v);
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  // With 52 characters, 4 of the 260 bits are left over; requiring zeros there gives each key only
  // one accepted upper-case spelling.
  if ((acc & ((1u << bits) - 1)) != 0) return std::nullopt;
  return out;
}

std::string lower_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

std::array<std::uint8_t, 32> derive(const SyncKey& key, std::string_view label) {
  return hmac_sha256(key,
                     std::span(reinterpret_cast<const std::uint8_t*>(label.data()), label.size()));
}

std::string derive_hex(const SyncKey& key, std::string_view label, std::size_t bytes) {
  const auto mac = derive(key, label);
  // The count must not exceed the 32 bytes of the MAC; 16 bytes give 32 characters.
  return lower_hex(std::span(mac).first(bytes));
}

}  // namespace

std::string format_sync_code(const SyncKey& key) {
  const std::string plain = base32_encode(key);
  std::string out;
  for (std::size_t i = 0; i < plain.size(); i += 4) {
    if (i > 0) out += '-';
    out += plain.substr(i, 4);
  }
  return out;
}

Result<SyncKey> parse_sync_code(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    // The digits 0, 1, 8 and 9 are kept although the alphabet lacks them, so a mistyped one fails
    // the decode instead of vanishing.
    if (c >= 'a' && c <= 'z')
      kept += static_cast<char>(c - 'a' + 'A');
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      kept += c;
  }
  const auto bytes = base32_decode(kept);
  if (!bytes || bytes->size() != 32) return fail("That sync code is not valid");
  SyncKey key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

std::string compact_sync_code(std::string_view code) {
  std::string out;
  for (const char c : code)
    if (c != '-') out += c;
  return out;
}

Result<SyncKey> random_key(RandomSource& random) {
  SyncKey key;
  BRINDO_TRY(random.fill(key));
  return key;
}

std::array<std::uint8_t, 32> hmac_sha256(const SyncKey& key,
                                         std::span<const std::uint8_t> message) {
  // libsodium takes the key as a bare pointer, so its expected length is checked against SyncKey
  // here.
  static_assert(crypto_auth_hmacsha256_KEYBYTES == 32);
  ensure_sodium();
  std::array<std::uint8_t, 32> mac;
  crypto_auth_hmacsha256(mac.data(), message.data(), message.size(), key.data());
  return mac;
}

std::string account_id(const SyncKey& secret) { return derive_hex(secret, kAccountLabel, 16); }
std::string auth_token(const SyncKey& secret) { return derive_hex(secret, kAuthLabel, 32); }
std::string person_id(const SyncKey& secret) { return derive_hex(secret, kPersonLabel, 4); }
std::string space_id(const SyncKey& space_key) { return derive_hex(space_key, kSpaceLabel, 16); }
SyncKey encryption_key(const SyncKey& key) { return derive(key, kEncryptionLabel); }

}  // namespace brindo
