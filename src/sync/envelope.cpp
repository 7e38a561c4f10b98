/*
 * Sealing compresses first and encrypts second, since ciphertext does not compress; opening checks
 * and decrypts before it inflates, so altered data never reaches zlib. Both derive the cipher key
 * from the given key just before use and wipe it right after the cipher call, before looking at
 * the result.
 */
#include "sync/envelope.h"

#include <sodium.h>

#include "net/sodium_ready.h"
#include "sync/deflate.h"

namespace brindo {
namespace {

constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
// The offsets below rest on these sizes, so a library that differed would stop the build rather
// than change the stored layout.
static_assert(kNonceSize == 24 && kTagSize == 16);

const unsigned char* label_bytes() {
  return reinterpret_cast<const unsigned char*>(kEnvelopeLabel.data());
}

}  // namespace

Result<Bytes> seal_envelope(const SyncKey& key, std::span<const std::uint8_t> payload,
                            RandomSource& random) {
  ensure_sodium();
  const Bytes compressed = BRINDO_TRY(deflate_raw(payload));
  Bytes out(kNonceSize + compressed.size() + kTagSize);
  // The nonce is written straight into the front of the output, where the cipher reads it. Reusing
  // one under the same key would break the encryption, so a failed fill ends the sealing.
  BRINDO_TRY(random.fill(std::span(out).first(kNonceSize)));
  SyncKey cipher_key = encryption_key(key);
  unsigned long long written = 0;
  const int rc = crypto_aead_xchacha20poly1305_ietf_encrypt(
      out.data() + kNonceSize, &written, compressed.data(), compressed.size(), label_bytes(),
      kEnvelopeLabel.size(), nullptr, out.data(), cipher_key.data());
  sodium_memzero(cipher_key.data(), cipher_key.size());
  if (rc != 0 || written != compressed.size() + kTagSize) return fail("encryption failed");
  return out;
}

Result<Bytes> open_envelope(const SyncKey& key, std::span<const std::uint8_t> envelope) {
  ensure_sodium();
  if (envelope.size() < kNonceSize + 1) return fail("sync data too short");
  const auto sealed = envelope.subspan(kNonceSize);
  // An envelope of 25 to 39 bytes passes the check above but cannot hold a tag. At 30 bytes
  // `sealed` has 6, and 6 - 16 would wrap around, so the buffer stays empty and rc becomes -1.
  Bytes plain(sealed.size() >= kTagSize ? sealed.size() - kTagSize : 0);
  SyncKey cipher_key = encryption_key(key);
  unsigned long long plain_len = 0;
  const int rc = sealed.size() < kTagSize ? -1
                                          : crypto_aead_xchacha20poly1305_ietf_decrypt(
                                                plain.data(), &plain_len, nullptr, sealed.data(),
                                                sealed.size(), label_bytes(), kEnvelopeLabel.size(),
                                                envelope.data(), cipher_key.data());
  sodium_memzero(cipher_key.data(), cipher_key.size());
  if (rc != 0) return fail(std::string(kUndecryptable));
  plain.resize(plain_len);
  return inflate_raw(plain);
}

Result<Bytes> seal_changes(const SyncKey& key, std::span<const RemoteChange> changes,
                           RandomSource& random) {
  const std::string text = change_batch_json(changes);
  return seal_envelope(key, to_bytes(text), random);
}

}  // namespace brindo
