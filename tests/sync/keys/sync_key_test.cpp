/*
 * Checks the text form of a 32-byte sync key and the values derived from it. A fixed counting key
 * is pinned to literal answers, so a change to a label, the hash or the code's alphabet shows up
 * as a differing literal. The parsing tests start from that same code, varying it in ways that
 * must still read and ways that must not. Random keys then cover the round trip, and a failing
 * source the error path.
 */
#include "sync/sync_key.h"

#include <gtest/gtest.h>

#include <set>

#include "net/bytes.h"
#include "support/fixed_random.h"
#include "support/sync_test_keys.h"

namespace brindo {
namespace {

using testing::counting_key;

// The key 00 01 02 .. 1f; expected values computed with Python's base64, hmac and hashlib.
constexpr const char* kCountingCode =
    "AAAQ-EAYE-AUDA-OCAJ-BIFQ-YDIO-B4IB-CEQT-CQKR-MFYY-DENB-WHA5-DYPQ";

TEST(SyncKey, KnownAnswers) {
  const SyncKey key = counting_key();
  EXPECT_EQ(format_sync_code(key), kCountingCode);
  EXPECT_EQ(compact_sync_code(kCountingCode),
            "AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ");
  EXPECT_EQ(account_id(key), "9d3bb573dd279e429b3c5aed87d51b8f");
  EXPECT_EQ(auth_token(key), "24c786d2a9b87f4c4deb146360d3b1d4486562557c5c07a83ef9b608a7e11813");
  EXPECT_EQ(person_id(key), "6626627d");
  EXPECT_EQ(space_id(key), "2c2ca6ab40086bd12f819ec93e36297e");
  const SyncKey enc = encryption_key(key);
  const SyncKey expected_enc = {0xf3, 0x52, 0x16, 0x8c, 0x3a, 0x29, 0x26, 0xea, 0xa1, 0x1d, 0xf7,
                                0xb0, 0xd3, 0x11, 0x65, 0x5d, 0xe0, 0x33, 0xe0, 0xc8, 0xa3, 0xec,
                                0x28, 0x83, 0xa6, 0xb5, 0x30, 0x48, 0x71, 0xae, 0x46, 0x98};
  EXPECT_EQ(enc, expected_enc);

  // All bits set shows the tail: 51 characters of 5 bits hold 255 bits, so the last holds one key
  // bit and four zero bits. A set bit gives 10000, which is Q, not 7.
  SyncKey ones;
  ones.fill(0xFF);
  EXPECT_EQ(format_sync_code(ones),
            "7777-7777-7777-7777-7777-7777-7777-7777-7777-7777-7777-7777-777Q");
}

TEST(SyncKey, LabelsAreDistinctAndOfFixedLength) {
  // The set merges equal labels, so a size of 5 proves that no two are the same.
  const std::set<std::string_view> labels = {kAccountLabel, kAuthLabel, kPersonLabel, kSpaceLabel,
                                             kEncryptionLabel};
  EXPECT_EQ(labels.size(), 5u);
  EXPECT_EQ(kAccountLabel.size(), 14u);
  EXPECT_EQ(kAuthLabel.size(), 11u);
  EXPECT_EQ(kPersonLabel.size(), 13u);
  EXPECT_EQ(kSpaceLabel.size(), 12u);
  EXPECT_EQ(kEncryptionLabel.size(), 14u);
}

TEST(SyncKey, ParsesWhatPeopleType) {
  const SyncKey key = counting_key();
  const std::string compact = compact_sync_code(kCountingCode);
  std::string lower = kCountingCode;
  // The cast to unsigned char keeps std::tolower defined for characters with a negative value.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string spaced = kCountingCode;
  for (char& c : spaced)
    if (c == '-') c = ' ';
  // Case, grouping, line breaks, a final dot and non-ASCII bytes must not matter; what remains is
  // the same 52 characters.
  const std::string inputs[] = {
      kCountingCode,
      compact,
      lower,
      spaced,
      "  " + std::string(kCountingCode) + "\n",
      "AAAQEAYE\nAUDAOCAJ\r\nBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ",
      "AAAQ-EAYE-AUDA-OCAJ-BIFQ-YDIO-B4IB-CEQT-CQKR-MFYY-DENB-WHA5-DYPQ.",
      "AAAQ\xC3\xA9-EAYE-AUDA-OCAJ-BIFQ-YDIO-B4IB-CEQT-CQKR-MFYY-DENB-WHA5-DYPQ",  // é dropped
  };
  for (const std::string& input : inputs) {
    auto parsed = parse_sync_code(input);
    ASSERT_TRUE(parsed) << input;
    EXPECT_EQ(*parsed, key) << input;
  }
}

TEST(SyncKey, RefusesWhatIsNotAWholeCode) {
  const std::string code = compact_sync_code(kCountingCode);
  // Lengths 51, 53 and 104 fail, as only 52 fits. The digits 0, 1, 8 and 9 lie outside the
  // alphabet and are refused, not dropped like punctuation. A final B is 00001, which sets a bit
  // beyond the key's 256.
  const std::string inputs[] = {
      "",
      "---- ----",
      code.substr(0, 51),
      code + "A",
      code.substr(0, 51) + "B",  // the last character must be A or Q
      code.substr(0, 10) + "0" + code.substr(11),
      code.substr(0, 10) + "1" + code.substr(11),
      code.substr(0, 10) + "8" + code.substr(11),
      code.substr(0, 10) + "9" + code.substr(11),
      code + code,
  };
  for (const std::string& input : inputs) {
    auto parsed = parse_sync_code(input);
    ASSERT_FALSE(parsed) << input;
    EXPECT_EQ(parsed.error().full(), "That sync code is not valid") << input;
  }
}

TEST(SyncKey, RoundTripsRandomKeys) {
  for (int n = 0; n < 20; ++n) {
    auto key = random_key();
    ASSERT_TRUE(key);
    const std::string code = format_sync_code(*key);
    // 52 characters in 13 groups of four, plus 12 dashes, make 64.
    EXPECT_EQ(code.size(), 64u);
    EXPECT_TRUE(code.back() == 'A' || code.back() == 'Q') << code;
    auto back = parse_sync_code(code);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, *key);
  }
}

TEST(SyncKey, RandomKeyReportsAFailingSource) {
  testing::FailingRandom source("device gone");
  auto key = random_key(source);
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().full(), "no randomness: device gone");
}

TEST(SyncKey, HmacOverAnyMessage) {
  // Expected value from Python's hmac.new(key, message, hashlib.sha256).
  const std::string message = "The quick brown fox jumps over the lazy dog";
  const auto mac = hmac_sha256(counting_key(), to_bytes(message));
  std::string hex;
  for (const auto b : mac) {
    static constexpr char kHex[] = "0123456789abcdef";
    // The high half of the byte goes first, as in the expected digest.
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  EXPECT_EQ(hex, "f87ad256151fc7b4c5dffa4adb3ebe911a8eeb8a8ebdee3c2a4a8e5f5ec02c32");
}

}  // namespace
}  // namespace brindo
