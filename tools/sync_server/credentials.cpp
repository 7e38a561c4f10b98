/*
 * Checks the form of credential texts and wraps libsodium for hashing, comparison, random names
 * and base64. Malformed input gives an empty string, false or nullopt, not an exception.
 * libsodium's text encoders write a terminating NUL, so their buffers have room for it and the
 * functions cut it off before returning.
 */
#include "sync_server/credentials.h"

#include <sodium.h>

#include <algorithm>

namespace brindo::sync_server {

std::string bearer_token(std::string_view authorization) {
  constexpr std::string_view kPrefix = "Bearer ";
  // The match is case-sensitive, and "Bearer " with nothing after it also gives an empty token.
  if (!authorization.starts_with(kPrefix)) return {};
  return std::string(authorization.substr(kPrefix.size()));
}

bool is_lower_hex(std::string_view text, std::size_t length) {
  return text.size() == length && std::ranges::all_of(text, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

bool is_device_id(std::string_view text) {
  return !text.empty() && text.size() <= 64 && std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '_' || c == '.';
  });
}

Status init_crypto() {
  // sodium_init() returns 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0) return fail("no randomness: libsodium could not start");
  return {};
}

std::string secret_hash(std::string_view secret) {
  std::string out(crypto_hash_sha256_BYTES, '\0');
  crypto_hash_sha256(reinterpret_cast<unsigned char*>(out.data()),
                     reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
  return out;
}

bool same_secret(std::string_view a, std::string_view b) {
  // sodium_memcmp reads the same number of bytes from both sides, so the lengths must agree first.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string new_invite_token() {
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string out(sodium_base64_ENCODED_LEN(sizeof raw, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), raw, sizeof raw, variant);
  out.resize(out.find('\0'));
  return out;
}

std::string new_random_id() {
  unsigned char raw[16];
  randombytes_buf(raw, sizeof raw);
  // 16 bytes make 32 digits, and the 33rd place is for the NUL that pop_back() removes.
  std::string out(2 * sizeof raw + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), raw, sizeof raw);
  out.pop_back();
  return out;
}

std::string base64_encode(std::string_view bytes) {
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // Room for the longest result: "QQ==" gets 3 bytes, decodes to 1, and is cut to that below.
  // Empty text decodes to an empty string, not to nullopt.
  std::string out(text.size() / 4 * 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium may succeed having stopped early, so `end` must also be the
  // end of the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

}  // namespace brindo::sync_server
