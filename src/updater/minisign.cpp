/*
 * Decodes minisign key and signature texts and checks Ed25519 signatures over a BLAKE2b-512 hash.
 * Both inputs are unwrapped in two layers: the outer Base64 gives a small text file, and Base64
 * again on certain of its lines gives binary blobs of fixed size. A package can be hashed from
 * memory or piece by piece from a file, and either hash ends in verify_minisign_hash. No state is
 * kept between calls, so the key must be read first and passed in.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "net/sodium_ready.h"

namespace brindo {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// Both blobs begin with a two-byte algorithm tag and the eight-byte key id, so the payload starts
// at offset 10. With 64 signature bytes this makes 74, and with 32 key bytes the next constant
// makes 42.
constexpr std::size_t kSignatureBlobSize = 2 + 8 + crypto_sign_BYTES;
constexpr std::size_t kKeyBlobSize = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
// The header fixes the hash size without including libsodium; this stops the build if the two ever
// disagree.
static_assert(std::tuple_size_v<MinisignHash> == crypto_generichash_BYTES_MAX);

// Strict standard Base64 (padding required, no white space), or nothing.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  ensure_sodium();
  // Four characters decode to three bytes. The division rounds down, so the extra 3 leaves room
  // for an incomplete last group: 10 characters reserve 10 / 4 * 3 + 3 = 9 bytes.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium may stop at a foreign character and still report success.
  // Comparing `end` with the end of the text is what refuses trailing characters such as a
  // newline.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

// The lines of a small text file; a line may end in CR LF.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final newline adds no empty line, but an empty line in the middle is kept, so later lines
  // keep their index: "a\n\nb\n" gives "a", "" and "b".
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

Result<MinisignPublicKey> read_minisign_public_key(std::string_view file_base64) {
  auto invalid = [] { return fail("the update public key is not a minisign public key"); };
  auto file = decode_base64(file_base64);
  if (!file) return invalid();
  // The lines are views into the decoded bytes, so `file` must outlive them.
  const auto lines = split_lines({reinterpret_cast<const char*>(file->data()), file->size()});
  if (lines.size() < 2 || !starts_with(lines[0], kUntrustedPrefix)) return invalid();
  auto blob = decode_base64(lines[1]);
  // The size is tested before the tag is read, which keeps the index reads and the copies below
  // within the blob. Lines after the second are ignored.
  if (!blob || blob->size() != kKeyBlobSize || (*blob)[0] != 'E' || (*blob)[1] != 'd')
    return invalid();
  MinisignPublicKey key;
  std::copy_n(blob->begin() + 2, 8, key.key_id.begin());
  std::copy_n(blob->begin() + 10, crypto_sign_PUBLICKEYBYTES, key.key.begin());
  return key;
}

std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  // minisign prints the id as a little-endian 64-bit number.
  std::string text;
  char hex[3];
  // Walking from the last byte to the first puts the most significant byte in front: the bytes 01
  // 02 03 04 05 06 07 08 print as 0807060504030201.
  for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) {
    std::snprintf(hex, sizeof hex, "%02X", *it);
    text += hex;
  }
  return text;
}

MinisignHash minisign_hash(std::string_view data) {
  ensure_sodium();
  MinisignHash hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                     data.size(), nullptr, 0);
  return hash;
}

Result<MinisignHash> minisign_hash(const RegularFile& file) {
  ensure_sodium();
  crypto_generichash_state state;
  // The output length is itself an input to BLAKE2b, so it must be the same here, in the final
  // call and in the one-shot overload, or the hashes would differ for the same data.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  for (;;) {
    const std::string piece = BRINDO_TRY(read_at_most(file, 1 << 16));
    if (piece.empty()) break;
    crypto_generichash_update(&state, reinterpret_cast<const std::uint8_t*>(piece.data()),
                              piece.size());
  }
  MinisignHash hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

Status verify_minisign(std::string_view data, std::string_view signature_base64,
                       const MinisignPublicKey& key) {
  return verify_minisign_hash(minisign_hash(data), signature_base64, key);
}

// The checks run from form to content: layout, algorithm, key id, the signature over the hash,
// then the trusted comment. The key id comes before the signature so that a package signed with
// another key is reported as that, not as a mismatch.
Status verify_minisign_hash(const MinisignHash& hash, std::string_view signature_base64,
                            const MinisignPublicKey& key) {
  auto malformed = [] { return fail("the update's signature is malformed"); };
  auto file = decode_base64(signature_base64);
  if (!file) return malformed();
  const auto lines = split_lines({reinterpret_cast<const char*>(file->data()), file->size()});
  if (lines.size() < 4 || !starts_with(lines[0], kUntrustedPrefix) ||
      !starts_with(lines[2], kTrustedPrefix))
    return malformed();
  auto blob = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  if (!blob || blob->size() != kSignatureBlobSize || !global || global->size() != crypto_sign_BYTES)
    return malformed();

  // The upper-case 'D' marks a prehashed signature; the public key blob carries a lower-case 'd'
  // instead.
  if ((*blob)[0] != 'E' || (*blob)[1] != 'D')
    return fail("the update is signed with an unsupported algorithm");
  std::array<std::uint8_t, 8> key_id{};
  std::copy_n(blob->begin() + 2, 8, key_id.begin());
  if (key_id != key.key_id)
    return fail("the update is signed with another key (key id " + minisign_key_id_text(key_id) +
                ", expected " + minisign_key_id_text(key.key_id) + ")");
  // Points into `blob`, which has to stay unchanged until the last use below.
  const std::uint8_t* signature = blob->data() + 10;

  // The signed message is the 64 hash bytes, not the package itself.
  if (crypto_sign_verify_detached(signature, hash.data(), hash.size(), key.key.data()) != 0)
    return fail("the update's signature does not match the package");

  const std::string_view trusted = lines[2].substr(kTrustedPrefix.size());
  // Rebuilds the message of the global signature: the 64 signature bytes, then the comment's text
  // without its prefix or line ending. A text of 10 characters gives 74 bytes. This ties the
  // comment to this one signature.
  std::vector<std::uint8_t> signed_comment(signature, signature + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), trusted.begin(), trusted.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(),
                                  key.key.data()) != 0)
    return fail("the update's trusted comment does not match its signature");
  return {};
}

}  // namespace brindo
