// The long poll against a fake transport (what is asked) and the real server (what it answers).

#include "run_fixture.h"
#include "support/fake_http_transport.h"
#include "support/result_asserts.h"
#include "sync/remote_wait.h"

namespace brindo::testing {
namespace {

class WaitTest : public SyncRunTest {};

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
