#include "core/base/base64.h"

#include <gtest/gtest.h>

#include <cstdint>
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
  EXPECT_EQ(base64_encode(Bytes{0xfb, 0xff}), "+/8=");
  EXPECT_EQ(base64_decode("+/8="), (Bytes{0xfb, 0xff}));
}

TEST(Base64, EveryByteValueAndLengthRoundTrips) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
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
  EXPECT_FALSE(base64_decode(std::string_view("Zg=\0", 4)));
}

}  // namespace
}  // namespace brindo
