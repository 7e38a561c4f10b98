/*
 * Pins the text forms used in the sign-in's addresses: percent-encoding, unpadded base64url, the
 * reading of query parameters, and the PKCE codes made from a random source. Scripted sources make
 * the codes predictable.
 */
#include "mstodo_online/url_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "mstodo_online/pkce.h"
#include "support/fixed_random.h"

namespace brindo {
namespace {

TEST(PercentEncode, KeepsOnlyTheUnreservedCharacters) {
  EXPECT_EQ(percent_encode(""), "");
  EXPECT_EQ(percent_encode("Tasks.Read"), "Tasks.Read");
  EXPECT_EQ(percent_encode("http://localhost:8080"), "http%3A%2F%2Flocalhost%3A8080");
  // Encoding works on bytes, so é, two bytes in UTF-8, becomes two escapes.
  EXPECT_EQ(percent_encode("a b+c~_-é/"), "a%20b%2Bc~_-%C3%A9%2F");
}

TEST(Base64Url, IsUnpaddedWithTheUrlAlphabet) {
  EXPECT_EQ(base64url_encode(std::vector<std::uint8_t>{}), "");
  // The 16 bits split into 62, 63 and, filled up with two zero bits, 60: "-", "_" and "8".
  EXPECT_EQ(base64url_encode(std::vector<std::uint8_t>{0xfb, 0xff}), "-_8");
  EXPECT_EQ(base64url_encode(std::vector<std::uint8_t>{'a'}), "YQ");
}

TEST(QueryParam, ReadsTheFirstExactlyNamedParameter) {
  struct Case {
    const char* query;
    const char* name;
    std::optional<std::string> value;
  };
  // "code" without an equals sign counts as absent, "code=" as empty. Broken escapes stay as they
  // are, a byte that is not UTF-8 becomes U+FFFD, and only the first equals sign splits name from
  // value.
  for (const auto& c : std::vector<Case>{
           {"code=a&code=b", "code", "a"},
           {"Code=a", "code", std::nullopt},
           {"code&state=s", "code", std::nullopt},
           {"code=", "code", ""},
           {"", "code", std::nullopt},
           {"x=1&&code=2", "code", "2"},
           {"e=a%4", "e", "a%4"},
           {"e=%zz", "e", "%zz"},
           {"e=%2B+x", "e", "+ x"},
           {"e=%2b%C3%A9", "e", "+\xC3\xA9"},
           {"e=%FF", "e", "\xEF\xBF\xBD"},
           {"e=a=b", "e", "a=b"},
       }) {
    EXPECT_EQ(query_param(c.query, c.name), c.value) << c.query;
  }
}

TEST(PkceCodes, HaveTheirLengthsAndTheChallengeIsTheVerifiersDigest) {
  testing::FixedRandom zeros({0});
  auto codes = make_pkce_codes(zeros);
  ASSERT_TRUE(codes);
  EXPECT_EQ(codes->verifier, std::string(43, 'A'));
  // The digest is taken over the verifier's 43 characters, not over the random bytes behind them.
  EXPECT_EQ(codes->challenge, "DwBzhbb51LfusnSGBa_hqYSgo7-j8BTQnip4TOnlzRo");
  EXPECT_EQ(codes->state, std::string(22, 'A'));

  testing::FixedRandom high({0xfb, 0xff});
  codes = make_pkce_codes(high);
  ASSERT_TRUE(codes);
  EXPECT_EQ(codes->verifier, "-__7__v_-__7__v_-__7__v_-__7__v_-__7__v_-_8");
  EXPECT_EQ(codes->state, "-__7__v_-__7__v_-__7_w");

  testing::FailingRandom broken("device gone");
  // A failing source gives an error and no codes, with "random: " put before its reason.
  auto failed = make_pkce_codes(broken);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "random: device gone");
}

}  // namespace
}  // namespace brindo
