#pragma once
// Verifying files signed with minisign (Ed25519 through libsodium).
//
// Public key file: an "untrusted comment: " line, then the Base64 of "Ed", the 8-byte key id and
// the 32-byte public key. Signature file: an "untrusted comment: " line; the Base64 of the
// algorithm ("ED": the file's BLAKE2b-512 hash is signed), the key id and the 64-byte
// signature; a "trusted comment: " line; the Base64 of the global signature, which signs the
// signature bytes followed by the trusted comment's text. The updater receives both files as
// the Base64 of the whole file, as update manifests carry them.
//
// The legacy algorithm "Ed" (the whole file signed without hashing) is refused: current
// minisign signs prehashed by default.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/regular_file.h"

namespace brindo {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads the Base64 text of a public key file. Fails with "the update public key is not a
// minisign public key" on any defect.
[[nodiscard]] Result<MinisignPublicKey> read_minisign_public_key(std::string_view file_base64);

// The key id as minisign prints it (16 upper-case hex digits).
std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id);

// What a prehashed signature signs: the BLAKE2b-512 hash of the file.
using MinisignHash = std::array<std::uint8_t, 64>;
MinisignHash minisign_hash(std::string_view data);
// The hash of the file from its current position to its end, read a piece at a time (a
// package is never held whole). Fails with the system's message.
[[nodiscard]] Result<MinisignHash> minisign_hash(const RegularFile& file);

// Checks `data` against the Base64 text of a signature file and `key`. Fails with a message
// naming the defect: a malformed signature, an unsupported algorithm, another key id, a
// signature that does not match the data, or a trusted comment that does not match its global
// signature. The trusted comment is checked after the data.
[[nodiscard]] Status verify_minisign(std::string_view data, std::string_view signature_base64,
                                     const MinisignPublicKey& key);
// The same for data known by its hash (minisign_hash).
[[nodiscard]] Status verify_minisign_hash(const MinisignHash& hash,
                                          std::string_view signature_base64,
                                          const MinisignPublicKey& key);

}  // namespace brindo
