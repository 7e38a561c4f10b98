/*
 * Builds minisign public key and signature files in memory with libsodium. The constructor makes a
 * key pair and a random key id, and both files carry that same id, which lets a verifier pair a
 * signature with its key. The binary blobs are Base64 inside a text that is itself Base64, so they
 * are encoded twice.
 */
#include "updater/updater/test_signer.h"

#include <sodium.h>

#include <vector>

namespace brindo::testing {

std::string base64(std::string_view bytes) {
  // The length counts a terminating zero: 3 bytes give 5, four characters and the zero.
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

namespace {

std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

TestSigner::TestSigner() {
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure.
  if (sodium_init() < 0) std::abort();
  crypto_sign_keypair(public_key_.data(), secret_key_.data());
  randombytes_buf(key_id_.data(), key_id_.size());
}

std::string TestSigner::public_key_base64() const {
  std::string blob = "Ed";
  blob += as_text(key_id_.data(), key_id_.size());
  blob += as_text(public_key_.data(), public_key_.size());
  return base64("untrusted comment: minisign public key\n" + base64(blob) + "\n");
}

std::string TestSigner::sign(std::string_view data, const Options& options) const {
  // What gets signed is a 64-byte hash of the data, whatever options.algorithm says.
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                     data.size(), nullptr, 0);
  std::array<std::uint8_t, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, hash.data(), hash.size(), secret_key_.data());

  // The second signature covers the first one followed by the trusted comment. It uses
  // trusted_comment even when another text is shown, so an edited text breaks this signature
  // alone.
  std::vector<std::uint8_t> signed_comment(signature.begin(), signature.end());
  signed_comment.insert(signed_comment.end(), options.trusted_comment.begin(),
                        options.trusted_comment.end());
  std::array<std::uint8_t, crypto_sign_BYTES> global{};
  crypto_sign_detached(global.data(), nullptr, signed_comment.data(), signed_comment.size(),
                       secret_key_.data());

  std::string blob = options.algorithm;
  blob += as_text(key_id_.data(), key_id_.size());
  blob += as_text(signature.data(), signature.size());
  const std::string& shown = options.trusted_comment_shown.empty() ? options.trusted_comment
                                                                   : options.trusted_comment_shown;
  return base64("untrusted comment: signature from minisign secret key\n" + base64(blob) +
                "\ntrusted comment: " + shown + "\n" +
                base64(as_text(global.data(), global.size())) + "\n");
}

}  // namespace brindo::testing
