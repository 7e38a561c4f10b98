#pragma once
// What a request says about who sends it, and the small pieces of cryptography the server uses
// to check it: token hashes, constant-time comparison, invite tokens and strict base64.
// Call init_crypto() once before any other function here.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace brindo::sync_server {

// The account headers of a request, as sent; nothing here has been checked.
struct Credentials {
  std::string account;  // X-Account
  std::string token;    // Authorization: "Bearer {token}"
  std::string device;   // X-Device
  std::string peer;     // the address group it came from (peer_group.h); empty in-process
};

// Reads the token out of an Authorization value; empty when it is not "Bearer {token}".
std::string bearer_token(std::string_view authorization);

// Exactly `length` characters from 0-9 and a-f.
bool is_lower_hex(std::string_view text, std::size_t length);
// Account ids and space ids: 32 lower-hex characters; auth tokens: 64.
inline bool is_account_id(std::string_view t) { return is_lower_hex(t, 32); }
inline bool is_space_id(std::string_view t) { return is_lower_hex(t, 32); }
inline bool is_auth_token(std::string_view t) { return is_lower_hex(t, 64); }
// A device id as stored with a blob: 1 to 64 characters from A-Z, a-z, 0-9, "-", "_" and ".".
bool is_device_id(std::string_view text);

// Prepares libsodium; fails only when the system offers no randomness.
Status init_crypto();
// SHA-256 of `secret`, 32 raw bytes: what the database keeps in place of a token.
std::string secret_hash(std::string_view secret);
// Equality of two secrets (or their hashes) in time independent of where they differ.
bool same_secret(std::string_view a, std::string_view b);
// A new invite token: 32 random bytes in URL-safe base64 without padding (43 characters).
std::string new_invite_token();
// 16 random bytes in lower hex (32 characters): the id of an opening of the database, the name
// of a blob file.
std::string new_random_id();

// Base64 with the standard alphabet and "=" padding.
std::string base64_encode(std::string_view bytes);
// Strict decoding: padding required, no white space, unused bits zero; nothing on any fault.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace brindo::sync_server
