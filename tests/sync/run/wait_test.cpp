// The long poll against a fake transport (what is asked) and the real server (what it answers).

#include <cstdio>
#include <vector>

#include "run_fixture.h"
#include "support/fake_http_transport.h"
#include "support/result_asserts.h"
#include "sync/remote_wait.h"
#include "sync/sync_client.h"
#include "sync_server/server_db.h"

namespace brindo::testing {
namespace {

class WaitTest : public SyncRunTest {};

// `count` active shares with the ids space_id(0) .. space_id(count - 1), written straight into
// the device's table: as many through the change log would take minutes under the sanitizers.
std::string space_id(int i) {
  char id[33];
  std::snprintf(id, sizeof id, "%032x", 0x5ace0000 + i);
  return id;
}

void add_active_shares(Device& d, int count) {
  d.with([count](Store& s) {
    ASSERT_OK(s.conn.execute_batch("BEGIN"));
    for (int i = 0; i < count; ++i) {
      ASSERT_OK(s.conn.execute(
          "INSERT INTO shares(id, project_id, state, deleted) VALUES (?1, ?2, 'on', 0)",
          {space_id(i), "p" + std::to_string(i)}));
    }
    ASSERT_OK(s.conn.execute_batch("COMMIT"));
  });
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(WaitTest, AsksFromTheAccountPositionAndEveryActiveSharesOwn) {
  Device d;
  auto fake = std::make_shared<FakeHttpTransport>();
  EXPECT_EQ(wait_for_remote_changes(d.shared(), fake).error().message(), "Sync is not turned on");
  EXPECT_TRUE(fake->requests.empty());

  d.enable("https://sync.example/");
  d.with([](Store& s) {
    EXPECT_TRUE(meta_set(s, "sync_after", "12x"));                // not a number: 0
    EXPECT_TRUE(meta_set(s, "space_after:bbb", "not a number"));  // sent as it stands
  });
  d.write(EntityKind::Share, "bbb", {{"project_id", "p2"}});
  d.write(EntityKind::Share, "aaa", {{"project_id", "p1"}});
  d.write(EntityKind::Share, "ccc", {{"project_id", "p3"}, {"state", "left"}});
  d.write(EntityKind::Share, "ddd", {{"project_id", "p4"}});
  d.write(EntityKind::Share, "ddd", {{"deleted", 1}});

  for (const auto& [body, expected] : std::vector<std::pair<std::string, bool>>{
           {R"({"changed":true})", true}, {"{}", false}, {R"({"changed":"yes"})", false}}) {
    fake->reply(200, body);
    EXPECT_EQ(wait_for_remote_changes(d.shared(), fake).value(), expected) << body;
  }
  ASSERT_EQ(fake->requests.size(), 3u);
  EXPECT_EQ(fake->requests[0].method, "GET");
  EXPECT_EQ(fake->requests[0].url,
            "https://sync.example/v1/wait?after=0&s=aaa.0&s=bbb.not a number");

  fake->reply(401);
  EXPECT_EQ(wait_for_remote_changes(d.shared(), fake).error().message(),
            "The sync server refused this sync code");
  fake->reply(200, "");
  EXPECT_TRUE(wait_for_remote_changes(d.shared(), fake)
                  .error()
                  .message()
                  .starts_with("Failed to read JSON: "));
}

TEST_F(WaitTest, AnswersWhenAnotherDevicePushed) {
  Device a, b;
  pair(a, b);
  auto quiet = wait_for_remote_changes(b.shared());  // held for the server's 300 ms
  ASSERT_OK(quiet);
  EXPECT_FALSE(*quiet);

  a.write(EntityKind::Task, "t", {{"title", "new"}});
  a.synced();
  EXPECT_TRUE(wait_for_remote_changes(b.shared()).value());
  b.synced();
  EXPECT_FALSE(wait_for_remote_changes(b.shared()).value());
}

TEST_F(WaitTest, AWaitInAsManySpacesAsTheServerAllowsIsRead) {
  // The server reads at most 1,000 spaces in one wait. Each takes "&s=", the space id, "." and
  // the position: at the largest position about 55 bytes, 55 KB in all.
  constexpr int kSpaces = 1000;
  Device d;
  d.enable(url());
  d.synced();
  const SyncKey secret = d.with([](Store& s) { return read_sync_settings(s).value()->secret; });
  SyncClient client = sync_client(url(), secret, "0000000d");
  std::vector<SpaceWaitPosition> spaces;
  for (int i = 0; i < kSpaces; ++i) {
    char id[33];
    std::snprintf(id, sizeof id, "%032x", 0xa11ce000 + i);
    spaces.push_back(SpaceWaitPosition{id, "9223372036854775807"});
  }
  restart_server([&](const std::filesystem::path& db_path) {
    auto db = ASSERT_VALUE(sync_server::ServerDb::open(db_path));
    auto txn = ASSERT_VALUE(sync_server::DbTxn::begin(*db));
    for (const SpaceWaitPosition& space : spaces) {
      ASSERT_OK(db->insert_space(space.space, client.account, 0));
      ASSERT_OK(db->add_member(space.space, client.account, 0));
    }
    ASSERT_OK(txn.commit());
  });

  // Nothing after any position: held for the server's 300 ms, then "not changed".
  auto quiet = wait_for_changes(client, 1'000'000, spaces);
  ASSERT_OK(quiet);
  EXPECT_FALSE(*quiet);
  // Something in the last space: the whole line was read.
  spaces.back().after = "0";
  const std::vector<std::uint8_t> blob{1, 2, 3};
  ASSERT_EQ(push_space(client, spaces.back().space, blob).value(), SpacePushOutcome::Stored);
  auto news = wait_for_changes(client, 1'000'000, spaces);
  ASSERT_OK(news);
  EXPECT_TRUE(*news);
}

// More shares than one wait may name: a wait per thousand, in share order, each with the
// account position; the first that answers true is the answer.
TEST_F(WaitTest, SharesBeyondOneWaitAreSplitAcrossWaits) {
  Device d;
  d.enable("https://sync.example/");
  add_active_shares(d, 2500);
  auto fake = std::make_shared<FakeHttpTransport>();
  for (int i = 0; i < 3; ++i) fake->reply(200, R"({"changed":false})");
  EXPECT_EQ(wait_for_remote_changes(d.shared(), fake).value(), false);
  ASSERT_EQ(fake->requests.size(), 3u);
  const std::size_t sizes[] = {1000, 1000, 500};
  const int firsts[] = {0, 1000, 2000};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& url = fake->requests[i].url;
    EXPECT_TRUE(
        url.starts_with("https://sync.example/v1/wait?after=0&s=" + space_id(firsts[i]) + ".0&s="))
        << i;
    EXPECT_EQ(count_of(url, "&s="), sizes[i]) << i;
  }
  EXPECT_NE(fake->requests[2].url.find("&s=" + space_id(2499) + ".0"), std::string::npos);

  fake->requests.clear();
  fake->reply(200, R"({"changed":false})");
  fake->reply(200, R"({"changed":true})");
  EXPECT_EQ(wait_for_remote_changes(d.shared(), fake).value(), true);
  EXPECT_EQ(fake->requests.size(), 2u);
}

// Through the server, which refuses more than a thousand spaces in one wait: with 1,200 active
// shares the poll is answered, and a blob in a share of the second thousand is seen.
TEST_F(WaitTest, ChangesInAnyOfMoreThanAThousandSharesAreSeen) {
  constexpr int kShares = 1200;
  Device d;
  d.enable(url());
  d.synced();
  add_active_shares(d, kShares);
  const SyncKey secret = d.with([](Store& s) { return read_sync_settings(s).value()->secret; });
  SyncClient client = sync_client(url(), secret, "0000000d");
  restart_server([&](const std::filesystem::path& db_path) {
    auto db = ASSERT_VALUE(sync_server::ServerDb::open(db_path));
    auto txn = ASSERT_VALUE(sync_server::DbTxn::begin(*db));
    for (int i = 0; i < kShares; ++i) {
      ASSERT_OK(db->insert_space(space_id(i), client.account, 0));
      ASSERT_OK(db->add_member(space_id(i), client.account, 0));
    }
    ASSERT_OK(txn.commit());
  });

  auto quiet = wait_for_remote_changes(d.shared());  // held for the server's 300 ms
  ASSERT_OK(quiet);
  EXPECT_FALSE(*quiet);
  const std::vector<std::uint8_t> blob{1, 2, 3};
  ASSERT_EQ(push_space(client, space_id(1100), blob).value(), SpacePushOutcome::Stored);
  auto news = wait_for_remote_changes(d.shared());
  ASSERT_OK(news);
  EXPECT_TRUE(*news);
}

TEST_F(WaitTest, AServerOutOfReachIsReported) {
  Device d;
  d.enable("http://127.0.0.1:1");
  const auto r = wait_for_remote_changes(d.shared());
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message().starts_with("Cannot reach the sync server ("))
      << r.error().full();
}

TEST_F(WaitTest, APoisonedLockIsReported) {
  Device d;
  d.enable(url());
  d.shared().poison();
  EXPECT_EQ(wait_for_remote_changes(d.shared()).error().message(), "database lock poisoned");
  EXPECT_EQ(run_sync(d.shared()).error().message(), "database lock poisoned");
}

}  // namespace
}  // namespace brindo::testing
