/*
 * Checks Base64 encoding and strict decoding, on whole texts and in pieces handed to a callback.
 * Known pairs fix the alphabet and padding, round trips cover other lengths, and a list of bad
 * texts fixes what must be refused. The piecewise decoder must rebuild the original bytes, then is
 * made to stop by a fault and by its taker.
 */
#include "core/base/base64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace brindo {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(Base64, EncodesTheStandardAlphabetWithPadding) {
  // RFC 4648's test vectors, and the two characters past the letters and digits.
  const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                       {"f", "Zg=="},
                                                       {"fo", "Zm8="},
                                                       {"foo", "Zm9v"},
                                                       {"foob", "Zm9vYg=="},
                                                       {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"},
                                                       {"hi", "aGk="}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(bytes_of(plain)), encoded) << plain;
    EXPECT_EQ(base64_decode(encoded), bytes_of(plain)) << encoded;
  }
  // 0xfb 0xff splits into the six-bit groups 62, 63 and 60, the last filled up with two zero bits,
  // which gives +, / and 8 before one padding character.
  EXPECT_EQ(base64_encode(Bytes{0xfb, 0xff}), "+/8=");
  EXPECT_EQ(base64_decode("+/8="), (Bytes{0xfb, 0xff}));
}

TEST(Base64, EveryByteValueAndLengthRoundTrips) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  // 37 leaves 1 when divided by 3, so lengths 0, 37 and 74 end in no, two and one padding
  // characters.
  for (std::size_t n = 0; n <= all.size(); n += 37) {
    const Bytes part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
    const std::string text = base64_encode(part);
    EXPECT_EQ(text.size() % 4, 0U);
    EXPECT_EQ(base64_decode(text), part) << n;
  }
}

TEST(Base64, StrictDecoding) {
  EXPECT_TRUE(base64_decode("")->empty());
  // Missing or misplaced padding, white space, the URL-safe alphabet, unused bits set.
  for (const char* bad : {"aGk", "aGl=", "aG k=", "aGk=\n",
                          "-_8=", "aGk==", "a===", "aGk=aGk=", "====", "Zh==", "Zm9=", "Zg=a"})
    EXPECT_FALSE(base64_decode(bad)) << bad;
  // The explicit length keeps the NUL byte in the text; as a plain literal it would end after
  // "Zg=".
  EXPECT_FALSE(base64_decode(std::string_view("Zg=\0", 4)));
}

// Decoding in pieces gives what decoding whole gives, never more than 48 KiB at a time, and
// stops at a fault or when the taker asks.
TEST(Base64, DecodesInPieces) {
  Bytes big(200'000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  // 49,152 bytes fill one piece exactly, so its neighbours test just under and just over the
  // limit; 200,000 needs at least five pieces.
  for (const std::size_t n : {0, 1, 2, 3, 49'151, 49'152, 49'153, 200'000}) {
    const Bytes part(big.begin(), big.begin() + static_cast<std::ptrdiff_t>(n));
    const std::string text = base64_encode(part);
    EXPECT_EQ(base64_decoded_size(text), n);
    Bytes joined;
    std::size_t largest = 0;
    EXPECT_TRUE(base64_decode_pieces(text, [&](std::span<const std::uint8_t> piece) {
      largest = std::max(largest, piece.size());
      joined.insert(joined.end(), piece.begin(), piece.end());
      return true;
    }));
    EXPECT_EQ(joined, part) << n;
    EXPECT_LE(largest, 48u * 1024);
  }

  std::string faulty = base64_encode(big);
  // A full piece comes from 65,536 characters, so character 100,000 falls in the second.
  faulty[100'000] = '*';
  std::size_t taken = 0, calls = 0;
  auto count = [&](std::span<const std::uint8_t> piece) {
    taken += piece.size();
    ++calls;
    return true;
  };
  EXPECT_FALSE(base64_decode_pieces(faulty, count));
  EXPECT_EQ(taken, 49'152u);  // the first whole piece, nothing of the faulty one
  EXPECT_FALSE(base64_decode_pieces("aGk", count));
  calls = 0;
  // A taker that returns false makes the whole call return false, just as a fault does, and is not
  // called again.
  EXPECT_FALSE(base64_decode_pieces(base64_encode(big), [&](auto) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2u);

  EXPECT_EQ(base64_decoded_size("aGk="), 2u);
  EXPECT_EQ(base64_decoded_size("aGk"), std::nullopt);
  EXPECT_EQ(base64_decoded_size(""), 0u);
}

}  // namespace
}  // namespace brindo
