/*
 * Checks that an invite link carries a token and a key, and that peeking uses the two apart: the
 * token goes to the server, while the key opens the sealed answer locally. Links are built and
 * parsed first, then a fake transport is given one queued reply before each peek that should reach
 * it. A malformed link and a key that does not open the invite give the same message.
 */
#include "sync/invite_link.h"

#include <gtest/gtest.h>

#include "core/base/base64.h"
#include "support/fake_http_transport.h"
#include "support/result_asserts.h"
#include "support/sync_test_keys.h"
#include "sync/envelope.h"

namespace brindo {
namespace {

using testing::counting_key;

constexpr const char* kNotWhole = "That is not a whole invite link. Copy all of it and try again.";
constexpr const char* kCompact = "AAAQEAYEAUDAOCAJBIFQYDIOB4IBCEQTCQKRMFYYDENBWHA5DYPQ";

TEST(InviteLink, MakesAndReadsLinks) {
  const std::string link = make_invite_link("tok12345", counting_key());
  EXPECT_EQ(link, "https://brindo.invalid/brindo/join.html#tok12345." + std::string(kCompact));
  // The token starts after the last # and the key after the last dot, so a token may hold dots
  // itself: the fourth text gives tok.en.12345678. Without a # the trimmed text is read whole.
  // Tokens of 8 and 64 characters are the accepted ends of the range.
  struct Case {
    std::string text, token;
  } cases[] = {
      {link, "tok12345"},
      // links made before the page moved
      {"https://brindo.invalid/join#tok12345." + std::string(kCompact), "tok12345"},
      {"  tok12345." + std::string(kCompact) + "\n", "tok12345"},
      {"https://x/#a#b.c#tok.en.12345678." + std::string(kCompact), "tok.en.12345678"},
      {"#" + std::string(64, 't') +
           ".aaaq-eaye-auda-ocaj-bifq-ydio-b4ib-ceqt-cqkr-mfyy-denb-wha5-dypq",
       std::string(64, 't')},
  };
  for (const Case& c : cases) {
    auto read = parse_invite_link(c.text);
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(read->token, c.token) << c.text;
    EXPECT_EQ(read->key, counting_key()) << c.text;
  }
}

TEST(InviteLink, RefusesPartsOfLinks) {
  const std::string key(kCompact);
  // In turn: nothing at all, no dot before the key, tokens of 7 and 65 characters, and a key one
  // character short. A dot or # at the end moves the last separator, leaving an empty key or an
  // empty text, although a bare sync code may end in a dot.
  for (const std::string& text :
       {std::string(""), "https://brindo.invalid/join#tok12345" + key, "#tok1234." + key,
        "#" + std::string(65, 't') + "." + key, "#tok12345." + key.substr(0, 51),
        "#tok12345." + key + ".", "#tok12345." + key + "#"}) {
    auto read = parse_invite_link(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error().full(), kNotWhole) << text;
  }
}

TEST(InviteLink, PeekOpensTheSealedInvite) {
  const InviteInfo info{format_sync_code(counting_key()), "https://s.example", "p1", "Garden",
                        "Ann"};
  SyncKey invite_key = counting_key();
  // Makes the link's key differ from the one inside the invite, so mixing them up would fail.
  invite_key[0] = 0xAA;
  auto sealed = seal_envelope(invite_key, serialize_invite_info(info));
  ASSERT_TRUE(sealed);
  const std::string link = make_invite_link("tok12345", invite_key);

  auto fake = std::make_shared<testing::FakeHttpTransport>();
  fake->reply(200,
              R"({"wrapped":")" + base64_encode(*sealed) + R"(","used":false,"expired":true})");
  // The slash ending the server address must not be doubled in the request's url below.
  auto peeked = ASSERT_VALUE(peek_invite("https://s.example/", link, fake));
  EXPECT_EQ(peeked.info.k, info.k);
  EXPECT_EQ(peeked.info.title, "Garden");
  EXPECT_EQ(peeked.info.from, "Ann");
  EXPECT_FALSE(peeked.used);
  EXPECT_TRUE(peeked.expired);
  EXPECT_EQ(fake->requests.back().url, "https://s.example/v1/share/peek");
  EXPECT_EQ(*fake->requests.back().body, R"({"token":"tok12345"})");

  // Another valid key in the link reaches the server and then fails to open.
  fake->reply(200, R"({"wrapped":")" + base64_encode(*sealed) + R"("})");
  auto wrong = peek_invite("https://s.example", make_invite_link("tok12345", counting_key()), fake);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().full(), kNotWhole);

  // An authentic invite that is not an InviteInfo gives the reader's error.
  auto odd = seal_envelope(invite_key, to_bytes(R"({"k":"x"})"));
  fake->reply(200, R"({"wrapped":")" + base64_encode(*odd) + R"("})");
  auto unread = peek_invite("https://s.example", link, fake);
  ASSERT_FALSE(unread);
  // The JSON sent is 9 characters long, so the error points at its closing brace.
  EXPECT_EQ(unread.error().full(), "missing field `url` at line 1 column 9");

  // A token of five characters is refused before any request, so the count must stay as it is.
  const std::size_t sent = fake->requests.size();
  EXPECT_EQ(
      peek_invite("https://s.example", "#short." + std::string(kCompact), fake).error().full(),
      kNotWhole);
  EXPECT_EQ(fake->requests.size(), sent);
}

}  // namespace
}  // namespace brindo
