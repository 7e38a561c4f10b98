/*
 * Tests how a share's key and state are looked up, how a share is ended, and how an invite is made
 * from one. The first fixture writes share rows for project "p1", and its tests read them back
 * through db(). The second moves the store into a SharedStore for create_invite, with a fake
 * transport that keeps the request and gives the replies. The invite is then checked from both
 * ends, by opening what was sent with the key in the link.
 */
#include "sync/share_lookup.h"

#include <cctype>
#include <memory>

#include "core/base/base64.h"
#include "share_store.h"
#include "support/fake_http_transport.h"
#include "support/fixed_random.h"
#include "support/result_asserts.h"
#include "support/sync_test_keys.h"
#include "sync/envelope.h"
#include "sync/invite_link.h"
#include "sync/share_create.h"
#include "sync/share_end.h"
#include "sync/sync_switch.h"

namespace brindo::testing {
namespace {

class ShareLookupTest : public ShareStoreTest {
 protected:
  void add_share(const std::string& id, const std::string& key_text, const char* state = "on") {
    write(EntityKind::Share, id,
          {{"project_id", "p1"},
           {"space_key", key_text},
           {"url", "http://127.0.0.1:9"},
           {"owner", 1},
           {"state", state}});
  }
  const std::string key_text_ = format_sync_code(counting_key());
  const std::string space_ = space_id(counting_key());
};

TEST_F(ShareLookupTest, TheSpaceKeyIsCheckedAgainstTheShareId) {
  std::string mangled = key_text_;
  for (char& c : mangled) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::erase(mangled, '-');
  std::string changed = key_text_;
  // Puts in another letter that a code may hold, so the text still reads as a key, but a different
  // one: the error is a mismatch, not damage.
  changed[0] = changed[0] == 'B' ? 'C' : 'B';
  struct Case {
    std::string id;
    std::string text;
    std::string error;  // empty: gives the key
  };
  // The id "s-short" matches no key either, yet its error is about damage: the text is read before
  // it is compared with the id.
  const Case cases[] = {
      {space_, mangled, ""},
      {space_ + "x", key_text_, "a shared project's key does not match it"},
      {"s-changed", changed, "a shared project's key does not match it"},
      {"s-short", key_text_.substr(0, 20), "a shared project's key is damaged"},
  };
  for (const Case& c : cases) {
    add_share(c.id, c.text, "stopped");  // ended shares keep a readable key
    auto key = space_key_of_share(db(), c.id);
    if (c.error.empty()) {
      ASSERT_OK(key);
      EXPECT_EQ(*key, counting_key());
    } else {
      ASSERT_FALSE(key) << c.id;
      EXPECT_EQ(key.error().message(), c.error) << c.id;
    }
  }
  auto missing = space_key_of_share(db(), "nothing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "a shared project has no key");
}

TEST_F(ShareLookupTest, OnlyALiveShareThatIsOnIsActive) {
  add_share("s-left", key_text_, "left");
  add_share("s-stopped", key_text_, "stopped");
  EXPECT_EQ(active_share_of_project(db(), "p1").value(), std::nullopt);
  add_share("s-on", key_text_);
  EXPECT_EQ(active_share_of_project(db(), "p1").value(), "s-on");
  // The state stays "on"; the deleted mark by itself ends the match.
  write(EntityKind::Share, "s-on", {{"deleted", 1}});
  EXPECT_EQ(active_share_of_project(db(), "p1").value(), std::nullopt);

  auto title = shared_project_title(db(), "p9");
  ASSERT_FALSE(title);
  EXPECT_EQ(title.error().full(), "That project is gone");
}

TEST_F(ShareLookupTest, EndingAShareWithItsOwnStateWritesNothing) {
  add_share("s1", key_text_);
  ASSERT_OK(end_share(db(), "s1", "left"));
  EXPECT_EQ(field(EntityKind::Share, "s1", "state"), "left");
  // Taken after the first end_share, so the equal count below shows that repeating the state adds
  // no transaction, not even a quiet one.
  const auto txns = count("SELECT COUNT(*) FROM txns");
  ASSERT_OK(end_share(db(), "s1", "left"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM txns"), txns);
  EXPECT_EQ(
      count("SELECT COUNT(*) FROM txns WHERE label = 'Shared project ended' AND kind = 'quiet'"),
      1);
  EXPECT_FALSE(end_share(db(), "nothing", "left"));
}

class InviteTest : public ShareLookupTest {
 protected:
  void SetUp() override {
    ShareLookupTest::SetUp();
    // Must come before the move below, since write() goes through store_. The id is the key's own
    // space id, as the key check requires.
    add_share(space_, key_text_);
    shared_ = std::make_unique<SharedStore>(std::move(*store_));
  }
  std::unique_ptr<SharedStore> shared_;
};

TEST_F(InviteTest, AnInviteSealsTheShareUnderAFreshKey) {
  // The store moved into shared_; write through it from here on.
  {
    // The lock lives in this block and is given back before create_invite gets the same
    // SharedStore.
    auto s = lock_store(*shared_).value();
    ASSERT_OK(enable_sync(*s, "http://127.0.0.1:9", format_sync_code(counting_key())));
    auto txn = begin_txn(*s, "x", TxnKind::Do).value();
    // 250 letters and a two-byte é make 252 bytes, of which the invite is expected to carry the
    // first 200. The sender's name, 120 letters, is cut to 100.
    ASSERT_OK(set_field(txn, EntityKind::Project, "p1", "title", std::string(250, 'g') + "é"));
    ASSERT_OK(commit_txn(std::move(txn)));
  }
  auto agent = std::make_shared<FakeHttpTransport>();
  agent->reply(200, R"({"token":"tok-12345"})");
  auto link = ASSERT_VALUE(create_invite(*shared_, space_, std::string(120, 'n'), agent));
  const std::string key_part = link.substr(link.rfind('.') + 1);
  // 52 characters of 5 bits hold 260 bits, enough for a 32-byte key of 256; 51 would hold only
  // 255.
  EXPECT_EQ(key_part.size(), 52u);
  EXPECT_EQ(key_part.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"), std::string::npos);
  EXPECT_EQ(link, std::string(invite_page_url()) + "#tok-12345." + key_part);

  const Json sent = parse_json(agent->requests.at(0).body.value()).value();
  EXPECT_EQ(agent->requests[0].url, "http://127.0.0.1:9/v1/share/invite");
  EXPECT_EQ(sent["space"], space_);
  const Bytes wrapped = base64_decode(sent["wrapped"].get<std::string>()).value();
  // The envelope opens with the key from the link, and the space key is found inside it as k.
  const InviteInfo info =
      read_invite_info(open_envelope(parse_invite_link(link)->key, wrapped).value()).value();
  EXPECT_EQ(info.k, key_text_);
  EXPECT_EQ(info.project, "p1");
  EXPECT_EQ(info.title, std::string(200, 'g'));
  EXPECT_EQ(info.from, std::string(100, 'n'));

  // Status 200 is not enough: a token that is a number, not text, makes the reply bad.
  agent->reply(200, R"({"token":7})");
  auto bad = create_invite(*shared_, space_, "n", agent);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().full(), "bad reply from sync server");
  FailingRandom broken("gone");
  auto no_random = create_invite(*shared_, space_, "n", agent, broken);
  ASSERT_FALSE(no_random);
  EXPECT_EQ(no_random.error().full(), "no randomness: gone");
  auto ended = create_invite(*shared_, "other", "n", agent);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().full(), "This project is not shared any more");
}

}  // namespace
}  // namespace brindo::testing
