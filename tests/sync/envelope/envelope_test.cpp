/*
 * Checks the sealed form of sync data from both ends: a payload is deflated, encrypted and
 * authenticated under a key, and opening undoes those steps in reverse order. Fixed vectors pin
 * the byte layout, a 24-byte nonce, then ciphertext, then a 16-byte tag, while round trips cover
 * freshly drawn nonces. The refusal tests tell apart the stages by their error text: too short,
 * not decryptable, bad DEFLATE stream, or too large once inflated.
 */
#include "sync/envelope.h"

#include <gtest/gtest.h>

#include "support/fixed_random.h"
#include "support/result_asserts.h"
#include "support/sync_test_keys.h"
#include "sync/deflate.h"

namespace brindo {
namespace {

using testing::counting_key;

constexpr const char* kUndecryptable =
    "Sync data could not be decrypted: is the sync code the same on every device?";

// Yields the 24 bytes 0x40 to 0x57, the same ones that open both known envelopes, so a sealed
// result can be compared byte for byte.
std::vector<std::uint8_t> fixed_nonce() {
  std::vector<std::uint8_t> nonce;
  for (std::uint8_t b = 0x40; b < 0x58; ++b) nonce.push_back(b);
  return nonce;
}

Bytes from_hex(std::string_view hex) {
  Bytes out;
  // Two digits make one byte, so "40" becomes 0x40. The input needs an even length: a lone last
  // digit would be parsed as a byte of its own.
  for (std::size_t i = 0; i < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Computed independently with Python: zlib (raw, level 6), HChaCha20 written out by hand and the
// ChaCha20-Poly1305 of the "cryptography" package, key = encryption key of 00..1f,
// nonce = 40..57, associated data "brindo-v1".
constexpr std::string_view kEmptyBatchEnvelope =
    "404142434445464748494a4b4c4d4e4f5051525354555657ae5073986718cf13e4f1d0b6841148bd5d607200";
constexpr std::string_view kFileBlobEnvelope =
    "404142434445464748494a4b4c4d4e4f50515253545556578e883c53eb79caaab6ba79d2181f247e6d4d5572e5dc4f"
    "9d89a56cadc3367c3a3a61b4fb1da833b578cd9b368e33e0bdcdfa6ad3a391d4e775";

TEST(Envelope, KnownAnswerWithFixedNonce) {
  testing::FixedRandom nonce(fixed_nonce());
  // An empty list still produces a payload: 24 nonce bytes, 4 of ciphertext and 16 of tag make the
  // 44 expected.
  auto sealed = seal_changes(counting_key(), {}, nonce);
  ASSERT_TRUE(sealed);
  EXPECT_EQ(*sealed, from_hex(kEmptyBatchEnvelope));

  // This vector is only opened, so the check holds whatever encoding a compressor would choose for
  // the same text.
  auto opened = ASSERT_VALUE(open_envelope(counting_key(), from_hex(kFileBlobEnvelope)));
  EXPECT_EQ(as_text(opened), R"({"file":"f1","path":"a/b.txt","data":"aGk="})");
}

TEST(Envelope, SealedChangesReadBack) {
  const std::vector<RemoteChange> changes = {
      {"0001700000000-00000-abcd1234", "abcd1234", "task", "t1", "title", Json("Tea \xE2\x98\x95")},
      {"0001700000000-00001-abcd1234", "abcd1234", "task", "t1", "due", Json(nullptr)},
  };
  auto sealed = seal_changes(counting_key(), changes);
  ASSERT_TRUE(sealed);
  auto opened = open_envelope(counting_key(), *sealed);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(is_change_batch(*opened));
  auto batch = ASSERT_VALUE(read_change_batch(*opened));
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch[0].v, Json("Tea \xE2\x98\x95"));
  EXPECT_EQ(batch[1].f, "due");
  EXPECT_TRUE(batch[1].v.is_null());
}

TEST(Envelope, RoundTripsPayloadsOfEverySize) {
  std::string big;
  // The loop ends on size, near i = 175,000, where i * 7919 is about 1.4 billion. A much larger
  // target would overflow int once i passes 271,181.
  for (int i = 0; big.size() < 3'000'000; ++i) big += "change " + std::to_string(i * 7919) + ";";
  for (const std::string& payload : {std::string(), std::string("x"), big}) {
    auto sealed = seal_envelope(counting_key(), to_bytes(payload));
    ASSERT_TRUE(sealed);
    auto opened = ASSERT_VALUE(open_envelope(counting_key(), *sealed));
    EXPECT_EQ(as_text(opened), payload);
  }
}

TEST(Envelope, SealingTwiceDrawsTwoNonces) {
  const Bytes payload = to_bytes("[]");
  auto a = seal_envelope(counting_key(), payload);
  auto b = seal_envelope(counting_key(), payload);
  ASSERT_TRUE(a && b);
  // Key and payload are equal, so only the nonce can make the envelopes differ.
  EXPECT_NE(*a, *b);
  EXPECT_EQ(as_text(*open_envelope(counting_key(), *a)), "[]");
  EXPECT_EQ(as_text(*open_envelope(counting_key(), *b)), "[]");
}

TEST(Envelope, EveryChangedByteIsRefused) {
  const Bytes good = from_hex(kFileBlobEnvelope);
  // The flipped bit visits nonce, ciphertext and tag in turn. The one expected message shows that
  // authentication fails before any byte reaches the decompressor.
  for (std::size_t i = 0; i < good.size(); ++i) {
    Bytes bad = good;
    bad[i] ^= 0x01;
    auto opened = open_envelope(counting_key(), bad);
    ASSERT_FALSE(opened) << "byte " << i;
    EXPECT_EQ(opened.error().full(), kUndecryptable) << "byte " << i;
  }
  SyncKey other = counting_key();
  // The last byte of 00..1f is 0x1f, so zeroing it gives a different key.
  other[31] = 0;
  auto opened = open_envelope(other, good);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().full(), kUndecryptable);
}

TEST(Envelope, ShortEnvelopes) {
  const Bytes good = from_hex(kFileBlobEnvelope);
  // Up to 24 bytes there is at most a nonce and nothing to decrypt.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{24}}) {
    auto opened = open_envelope(counting_key(), std::span(good).first(size));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().full(), "sync data too short") << size;
  }
  // One byte past the nonce is enough to leave the "too short" case. 39 cannot hold a whole tag,
  // and 40 holds 16 bytes after the nonce but no ciphertext.
  for (std::size_t size : {std::size_t{25}, std::size_t{39}, std::size_t{40}, good.size() - 1}) {
    auto opened = open_envelope(counting_key(), std::span(good).first(size));
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().full(), kUndecryptable) << size;
  }
}

TEST(Envelope, FailingRandomSource) {
  testing::FailingRandom source("no entropy");
  auto sealed = seal_envelope(counting_key(), to_bytes("[]"), source);
  ASSERT_FALSE(sealed);
  EXPECT_EQ(sealed.error().full(), "no randomness: no entropy");
}

TEST(Deflate, StreamErrors) {
  auto packed = deflate_raw(to_bytes(std::string(1000, 'a') + "tail"));
  ASSERT_TRUE(packed);
  EXPECT_EQ(as_text(*inflate_raw(*packed)), std::string(1000, 'a') + "tail");

  auto cut = inflate_raw(std::span(*packed).first(packed->size() - 1));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().full(), "incomplete deflate stream");
  // Empty input is not an empty payload: even that deflates to a stream with an end marker.
  auto empty = inflate_raw({});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().full(), "incomplete deflate stream");

  const Bytes garbage = {0xFF, 0xFF, 0xFF, 0xFF};  // block type 3 does not exist
  auto corrupt = inflate_raw(garbage);
  ASSERT_FALSE(corrupt);
  EXPECT_EQ(corrupt.error().full(), "corrupt deflate stream");
}

TEST(Deflate, StopsPastTheLimit) {
  auto packed = deflate_raw(Bytes(1001, 'z'));
  ASSERT_TRUE(packed);
  // The limit is inclusive: 1001 bytes pass a limit of 1001 and fail one of 1000.
  EXPECT_TRUE(inflate_raw(*packed, 1001));
  auto over = inflate_raw(*packed, 1000);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().full(), "sync data too large");
}

TEST(Envelope, RefusesABombPastSixtyFourMebibytes) {
  // Sealing accepts the oversized payload; the limit applies on opening.
  auto sealed = seal_envelope(counting_key(), Bytes(kMaxInflatedSize + 1, 0));
  ASSERT_TRUE(sealed);
  // DEFLATE shrinks a run of zeros about 1000 to 1, so 64 MiB fits in well under 200,000 bytes and
  // the envelope's own size gives no warning.
  EXPECT_LT(sealed->size(), 200'000u);
  auto opened = open_envelope(counting_key(), *sealed);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().full(), "sync data too large");
}

TEST(Envelope, PlaintextThatIsNotDeflateStopsAtTheDecompressor) {
  // Authentic envelopes (made with the same Python tool) whose plaintexts are the bytes
  // ff ff ff ff (not DEFLATE) and 8b 8e (a stream cut short).
  auto corrupt =
      open_envelope(counting_key(), from_hex("404142434445464748494a4b4c4d4e4f5051525354555657da218"
                                             "967186d343c2b195c67bda65f770a8165b7"));
  ASSERT_FALSE(corrupt);
  EXPECT_EQ(corrupt.error().full(), "corrupt deflate stream");
  // The ciphertext starts with ae 50 as in kEmptyBatchEnvelope, because the same key and nonce
  // encrypt the same first two bytes. The tag differs, since it covers the shorter text.
  auto cut = open_envelope(
      counting_key(),
      from_hex(
          "404142434445464748494a4b4c4d4e4f5051525354555657ae5001d4b9178f1b6a67d20ec89db5452c35"));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().full(), "incomplete deflate stream");
}

}  // namespace
}  // namespace brindo
