#include "sync/sync_client.h"

#include <gtest/gtest.h>

#include "support/fake_http_transport.h"
#include "support/result_asserts.h"
#include "support/sync_test_keys.h"
#include "sync/share_requests.h"

namespace brindo {
namespace {

using testing::counting_key;

using Headers = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kNoDevice =
    "No device has turned sync on with this code yet. Check the code, or open Brindo on the "
    "device that made it and let it sync first.";
constexpr const char* kBadReply = "bad reply from sync server";

const Headers kAccountHeaders = {
    {"X-Account", "9d3bb573dd279e429b3c5aed87d51b8f"},
    {"X-Device", "dev00001"},
    {"Authorization", "Bearer 24cc5e07420de28fa8ac6aa1c242b282e36bbdf8817fe6888ade0b0b5797312e"},
};

Headers with(Headers base, Headers more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

class SyncClientTest : public ::testing::Test {
 protected:
  std::shared_ptr<testing::FakeHttpTransport> fake = std::make_shared<testing::FakeHttpTransport>();
  SyncClient client = sync_client("https://sync.test", counting_key(), "dev00001", fake);

  const HttpRequest& last() const { return fake->requests.back(); }
};

TEST_F(SyncClientTest, RequestsCarryTheAccountHeadersInOrder) {
  const Bytes sealed = {0x00, 0x01, 0xFF, 0x00};
  fake->reply(200, "[]");
  fake->reply(200, R"({"seq":1})");
  fake->reply(200, R"({"seq":2})");
  fake->reply(200, "");
  fake->reply(200, "");
  fake->reply(200, R"({"blobs":[]})");
  fake->reply(200, R"({"blobs":[]})");
  fake->reply(200, R"({"changed":true})");

  ASSERT_OK(pull_account(client, -1));
  ASSERT_OK(push_account(client, sealed));
  ASSERT_OK(push_account_file(client, sealed));
  ASSERT_OK(push_space(client, "ab12", sealed));
  ASSERT_OK(push_space_file(client, "ab12", sealed));
  ASSERT_OK(pull_space(client, "ab12", 7));
  ASSERT_OK(pull_space(client, "ab12", 7, LogNames{"b,a", "5,0"}));
  const std::vector<SpaceWaitPosition> spaces = {{"aa", "3"}, {"bb", "x1"}};
  ASSERT_OK(wait_for_changes(client, 42, spaces));

  const auto& r = fake->requests;
  ASSERT_EQ(r.size(), 8u);
  const Headers octets = with(kAccountHeaders, {{"Content-Type", "application/octet-stream"}});
  const Headers file = with(octets, {{"X-Kind", "file"}});
  struct Expected {
    std::string method, url;
    Headers headers;
    bool has_body;
  } expected[] = {
      {"GET", "https://sync.test/v1/pull?after=-1", kAccountHeaders, false},
      {"POST", "https://sync.test/v1/push", octets, true},
      {"POST", "https://sync.test/v1/push", file, true},
      {"POST", "https://sync.test/v1/push?space=ab12", octets, true},
      {"POST", "https://sync.test/v1/push?space=ab12", file, true},
      {"GET", "https://sync.test/v1/pull?space=ab12&after=7", kAccountHeaders, false},
      {"GET", "https://sync.test/v1/pull?space=ab12&after=7",
       with(kAccountHeaders, {{"X-Log-Id", "b,a"}, {"X-Log-From", "5,0"}}), false},
      {"GET", "https://sync.test/v1/wait?after=42&s=aa.3&s=bb.x1", kAccountHeaders, false},
  };
  for (std::size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i].method, expected[i].method) << i;
    EXPECT_EQ(r[i].url, expected[i].url) << i;
    EXPECT_EQ(r[i].headers, expected[i].headers) << i;
    EXPECT_EQ(r[i].body.has_value(), expected[i].has_body) << i;
    if (expected[i].has_body) {
      EXPECT_EQ(*r[i].body, std::string("\0\1\xFF\0", 4)) << i;
    }
  }
}

TEST_F(SyncClientTest, FailuresBecomeTheUsersMessages) {
  struct Case {
    long status;
    std::string body;
    std::string message;
    ErrorKind kind = ErrorKind::kNetwork;
  } cases[] = {
      {401, R"({"error":"no such account"})", "The sync server refused this sync code",
       ErrorKind::kRefusedInput},
      {404, R"({"error":"no such account"})", kNoDevice, ErrorKind::kNotFound},
      {404, R"({"error":"No such account"})", "No such account"},
      {404, R"({"error":"no such account."})", "no such account."},
      {409, R"({"error":"slow down"})", "slow down"},
      {500, R"({"error":3})", R"(Sync server error 500: {"error":3})"},
      {500, "", "Sync server error 500: "},
      {502, "Bad Gateway", "Sync server error 502: Bad Gateway"},
      {500, "\xFF\xFE", "Sync server error 500: "},
      {410, R"({"error":"gone"})", "gone"},
  };
  for (const Case& c : cases) {
    fake->reply(c.status, c.body);
    auto pulled = pull_account(client, 0);
    ASSERT_FALSE(pulled) << c.status << " " << c.body;
    EXPECT_EQ(pulled.error().full(), c.message) << c.status << " " << c.body;
    EXPECT_EQ(pulled.error().kind(), c.kind) << c.status << " " << c.body;
  }
  fake->fail_transport("Could not resolve host: sync.test");
  auto pulled = pull_account(client, 0);
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().full(),
            "Cannot reach the sync server (Could not resolve host: sync.test)");
  EXPECT_EQ(pulled.error().kind(), ErrorKind::kNetwork);
}

TEST_F(SyncClientTest, AccountPullReadsItems) {
  fake->reply(302, R"([{"seq":3,"device":"d1","blob":"AAAA","extra":[1]},[4,"d2","BBBB"]])");
  auto items = ASSERT_VALUE(pull_account(client, 0));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].seq, 3);
  EXPECT_EQ(items[0].device, "d1");
  EXPECT_EQ(items[0].blob, "AAAA");
  EXPECT_EQ(items[1].seq, 4);
  EXPECT_EQ(items[1].blob, "BBBB");

  for (const char* body : {"", "not json", R"({"blobs":[]})", R"([{"seq":1,"blob":"x"}])",
                           R"([{"seq":1.5,"device":"d","blob":"x"}])",
                           R"([{"seq":1,"seq":2,"device":"d","blob":"x"}])",
                           R"([{"seq":9223372036854775808,"device":"d","blob":"x"}])"}) {
    fake->reply(200, body);
    auto bad = pull_account(client, 0);
    ASSERT_FALSE(bad) << body;
    EXPECT_TRUE(bad.error().full().starts_with("Failed to read JSON: ")) << bad.error().full();
  }
  fake->reply(200, R"([{"seq":1,"blob":"x"}])");
  EXPECT_EQ(pull_account(client, 0).error().full(),
            "Failed to read JSON: missing field `device` at line 1 column 21");
}

TEST_F(SyncClientTest, SpacePullOutcomes) {
  fake->reply(403, "whatever");
  auto left = pull_space(client, "s", 0);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->outcome, SpacePullOutcome::Left);

  fake->reply(410, R"({"error":"space closed"})");
  auto gone = pull_space(client, "s", 0);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().full(), "space closed");

  fake->reply(200, R"({"blobs":[{"seq":9,"device":"d","blob":"QQ=="}]})");
  auto open = pull_space(client, "s", 0);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->outcome, SpacePullOutcome::Pulled);
  ASSERT_EQ(open->reply.blobs.size(), 1u);
  EXPECT_EQ(open->reply.blobs[0].seq, 9);
  EXPECT_FALSE(open->reply.closed);

  fake->reply(200, R"({"blobs":[],"closed":true})");
  EXPECT_TRUE(pull_space(client, "s", 0)->reply.closed);
  fake->reply(200, R"({"blobs":[],"closed":"yes"})");
  EXPECT_FALSE(pull_space(client, "s", 0)->reply.closed);

  for (const char* body : {R"({"blobs":null})", "{}", "[]", R"({"blobs":[{"seq":1}]})"}) {
    fake->reply(200, body);
    auto bad = pull_space(client, "s", 0);
    ASSERT_FALSE(bad) << body;
    EXPECT_EQ(bad.error().full(), kBadReply) << body;
  }
  fake->reply(200, "");
  EXPECT_TRUE(pull_space(client, "s", 0).error().full().starts_with("Failed to read JSON: "));
}

TEST_F(SyncClientTest, PushSeqMustBeASignedInteger) {
  fake->reply(200, R"({"seq":5,"note":"x"})");
  EXPECT_EQ(ASSERT_VALUE(push_account(client, {})), 5);
  fake->reply(200, R"({"seq":-3})");
  EXPECT_EQ(ASSERT_VALUE(push_account(client, {})), -3);
  fake->reply(200, R"({"seq":9223372036854775807})");
  EXPECT_EQ(ASSERT_VALUE(push_account(client, {})), INT64_MAX);
  for (const char* body : {R"({"seq":1.5})", R"({"seq":"5"})", R"({"seq":9223372036854775808})",
                           "{}", "[5]", R"({"seq":null})"}) {
    fake->reply(200, body);
    auto pushed = push_account(client, {});
    ASSERT_FALSE(pushed) << body;
    EXPECT_EQ(pushed.error().full(), kBadReply) << body;
  }
  fake->reply(200, "");
  EXPECT_TRUE(push_account(client, {}).error().full().starts_with("Failed to read JSON: "));
}

TEST_F(SyncClientTest, AccountFilePushFullOnlyWhenTheBodySaysSo) {
  fake->reply(507, R"({"error":"attachment space full"})");
  EXPECT_TRUE(push_account_file(client, {})->full);
  fake->reply(507, "sorry: attachment space full!");
  EXPECT_TRUE(push_account_file(client, {})->full);
  fake->reply(507, R"({"error":"disk broken"})");
  EXPECT_EQ(push_account_file(client, {}).error().full(), "disk broken");
  fake->reply(507, "Insufficient Storage");
  EXPECT_EQ(push_account_file(client, {}).error().full(),
            "Sync server error 507: Insufficient Storage");
  fake->reply(200, R"({"seq":12})");
  auto sent = push_account_file(client, {});
  ASSERT_TRUE(sent);
  EXPECT_FALSE(sent->full);
  EXPECT_EQ(sent->seq, 12);
}

TEST_F(SyncClientTest, SpacePushOutcomes) {
  fake->reply(410);
  EXPECT_EQ(ASSERT_VALUE(push_space(client, "s", {})), SpacePushOutcome::Stopped);
  fake->reply(403);
  EXPECT_EQ(ASSERT_VALUE(push_space(client, "s", {})), SpacePushOutcome::Left);
  fake->reply(204);
  EXPECT_EQ(ASSERT_VALUE(push_space(client, "s", {})), SpacePushOutcome::Stored);
  fake->reply(500, "oops");
  EXPECT_EQ(push_space(client, "s", {}).error().full(), "Sync server error 500: oops");
  EXPECT_EQ(share_state_text(SpacePushOutcome::Stopped), "stopped");
  EXPECT_EQ(share_state_text(SpacePushOutcome::Left), "left");

  fake->reply(507, "anything");
  EXPECT_EQ(ASSERT_VALUE(push_space_file(client, "s", {})), SpaceFilePushOutcome::Full);
  fake->reply(403);
  EXPECT_EQ(ASSERT_VALUE(push_space_file(client, "s", {})), SpaceFilePushOutcome::Gone);
  fake->reply(410);
  EXPECT_EQ(ASSERT_VALUE(push_space_file(client, "s", {})), SpaceFilePushOutcome::Gone);
  fake->reply(200, "not read");
  EXPECT_EQ(ASSERT_VALUE(push_space_file(client, "s", {})), SpaceFilePushOutcome::Sent);
  fake->reply(401);
  EXPECT_EQ(push_space_file(client, "s", {}).error().full(),
            "The sync server refused this sync code");
}

TEST_F(SyncClientTest, LongPollReadsChanged) {
  struct Case {
    const char* body;
    bool changed;
  } cases[] = {{R"({"changed":true})", true},    {R"({"changed":false})", false}, {"{}", false},
               {R"({"changed":"true"})", false}, {R"({"changed":1})", false},     {"[]", false}};
  for (const Case& c : cases) {
    fake->reply(200, c.body);
    auto changed = wait_for_changes(client, 5, {});
    ASSERT_TRUE(changed) << c.body;
    EXPECT_EQ(*changed, c.changed) << c.body;
  }
  EXPECT_EQ(last().url, "https://sync.test/v1/wait?after=5");
}

TEST(CheckSyncCode, ProbesTheAccount) {
  auto fake = std::make_shared<testing::FakeHttpTransport>();
  const std::string code = format_sync_code(counting_key());
  fake->reply(200, "");
  EXPECT_TRUE(ASSERT_VALUE(check_sync_code("https://sync.test///", code, "dev00001", fake)));
  EXPECT_EQ(fake->requests.back().url, "https://sync.test/v1/pull?after=9223372036854775807");
  EXPECT_EQ(fake->requests.back().headers, kAccountHeaders);
  fake->reply(204, "not json");
  EXPECT_TRUE(ASSERT_VALUE(check_sync_code("https://sync.test", code, "dev00001", fake)));
  fake->reply(404, R"({"error":"no such account"})");
  EXPECT_FALSE(ASSERT_VALUE(check_sync_code("https://sync.test", code, "dev00001", fake)));
  fake->reply(401);
  EXPECT_EQ(check_sync_code("https://sync.test", code, "dev00001", fake).error().full(),
            "The sync server refused this sync code");
  const std::size_t sent = fake->requests.size();
  EXPECT_EQ(check_sync_code("https://sync.test", "ABCD", "dev00001", fake).error().full(),
            "That sync code is not valid");
  EXPECT_EQ(fake->requests.size(), sent);
}

TEST(ServerAddress, PlainHttpOnlyForThisComputer) {
  for (const char* url : {"https://sync.test", "HTTPS://Sync.Test:8443/base",
                          "http://127.0.0.1:8080", "http://127.1.2.3", "http://localhost:9000/",
                          "http://[::1]:80", "http://LOCALHOST", "sync.test/base"})
    EXPECT_FALSE(insecure_server_error(url)) << url;
  for (const char* url :
       {"http://sync.test", "HTTP://example.com:80", "http://127.0.0.1@evil.test/",
        "http://127.0.0.1.evil.test", "http://10.0.0.1"})
    EXPECT_TRUE(insecure_server_error(url)) << url;

  auto fake = std::make_shared<testing::FakeHttpTransport>();
  SyncClient client = sync_client("http://sync.test", counting_key(), "dev00001", fake);
  auto pulled = pull_account(client, 0);
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().full(),
            "The sync server address must begin with https:// (plain http:// is only allowed for "
            "a server on this computer)");
  EXPECT_TRUE(fake->requests.empty());
}

TEST_F(SyncClientTest, ShareCalls) {
  fake->reply(200, R"({"ok":true})");
  ASSERT_OK(create_space(client, "sp1"));
  EXPECT_EQ(last().url, "https://sync.test/v1/share/create");
  EXPECT_EQ(last().headers, with(kAccountHeaders, {{"Content-Type", "application/json"}}));
  EXPECT_EQ(*last().body, R"({"space":"sp1"})");

  fake->reply(200, "");
  EXPECT_EQ(create_space(client, "sp1").error().full(),
            "Failed to read JSON: EOF while parsing a value at line 1 column 0");
  fake->reply(200, "");
  EXPECT_TRUE(close_space(client, "sp1").error().full().starts_with("Failed to read JSON: "));

  fake->reply(200, R"({"token":"tok-123"})");
  const Bytes wrapped = {'h', 'i'};
  EXPECT_EQ(ASSERT_VALUE(store_invite(client, "sp1", wrapped)), "tok-123");
  EXPECT_EQ(*last().body, R"({"space":"sp1","wrapped":"aGk="})");
  for (const char* body : {R"({"token":5})", "{}", R"("tok")"}) {
    fake->reply(200, body);
    EXPECT_EQ(store_invite(client, "sp1", wrapped).error().full(), kBadReply) << body;
  }

  fake->reply(200, R"({"space":"sp9"})");
  EXPECT_EQ(ASSERT_VALUE(join_space(client, "tok-123")), std::optional<std::string>("sp9"));
  EXPECT_EQ(*last().body, R"({"token":"tok-123"})");
  fake->reply(200, R"({"space":9})");
  EXPECT_EQ(ASSERT_VALUE(join_space(client, "tok-123")), std::nullopt);

  fake->reply(403, R"({"error":"not shared with you"})");
  EXPECT_TRUE(leave_space(client, "sp1"));
  EXPECT_EQ(last().url, "https://sync.test/v1/share/leave");
  fake->reply(403, R"({"error":"forbidden"})");
  EXPECT_EQ(leave_space(client, "sp1").error().full(), "forbidden");
  fake->reply(200, "{}");
  EXPECT_TRUE(leave_space(client, "sp1"));

  fake->reply(200, R"({"anything":[1,2]})");
  auto whole = post_share_json(client, "/v1/share/other", Json{{"a", 1}});
  ASSERT_TRUE(whole);
  EXPECT_EQ(json_compact(*whole), R"({"anything":[1,2]})");
}

TEST(InvitePeek, AsksWithoutTheAccountHeaders) {
  auto fake = std::make_shared<testing::FakeHttpTransport>();
  fake->reply(200, R"({"wrapped":"aGk=","used":true,"expired":"no"})");
  auto peek = ASSERT_VALUE(peek_invite_request("https://sync.test//", "tok-123", fake));
  EXPECT_EQ(peek.wrapped, (Bytes{'h', 'i'}));
  EXPECT_TRUE(peek.used);
  EXPECT_FALSE(peek.expired);
  const HttpRequest& r = fake->requests.back();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.url, "https://sync.test/v1/share/peek");
  EXPECT_EQ(r.headers, (Headers{{"Content-Type", "application/json"}}));
  EXPECT_EQ(*r.body, R"({"token":"tok-123"})");

  fake->reply(200, "{}");
  auto empty = peek_invite_request("https://sync.test", "tok-123", fake);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->wrapped.empty());

  const std::string used = "This invite was used already or has expired. Ask for a new one.";
  struct Case {
    long status;
    std::string body, message;
  } cases[] = {
      {400, "", used},
      {404, R"({"error":"no such account"})", used},
      {401, "", "The sync server refused this sync code"},
      {500, R"({"error":"db down"})", "db down"},
      {200, R"({"wrapped":"aGk"})", kBadReply},
      {200, R"({"wrapped":"aG k="})", kBadReply},
  };
  for (const Case& c : cases) {
    fake->reply(c.status, c.body);
    auto bad = peek_invite_request("https://sync.test", "tok-123", fake);
    ASSERT_FALSE(bad) << c.status << c.body;
    EXPECT_EQ(bad.error().full(), c.message) << c.status << c.body;
  }
}

}  // namespace
}  // namespace brindo
