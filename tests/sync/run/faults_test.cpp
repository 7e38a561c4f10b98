// A server that fails, times out or lies: the run reports the user's message and loses nothing.

#include "run_fixture.h"

namespace brindo::testing {
namespace {

// Makes the test server misbehave in one chosen way, runs a device into it, and checks both the
// exact error text and that nothing is lost. Two devices start paired with the same task; a test
// then usually changes the title on A, plants a fault for one request path and lets the failing
// device sync. A fault has to be planted after the runs that should succeed, since it hits
// whichever device asks for that path next. The closing runs go without clearing the fault, and so
// also show that one failure does not block the next attempt. The last tests use a third device
// that has not yet had a successful run.
class FaultsTest : public SyncRunTest {
 protected:
  void SetUp() override {
    SyncRunTest::SetUp();
    a.write(EntityKind::Task, kTask, {{"title", "before"}});
    code = pair(a, b);
  }
  // A change on A that B has not seen yet.
  void change_on_a(const std::string& title) {
    // The new title must be later than the one written in the set-up, as the last writer of a
    // field wins.
    a.clock().advance(1000);
    a.write(EntityKind::Task, kTask, {{"title", title}});
  }
  Json title_on(Device& d) { return d.field(EntityKind::Task, kTask, "title"); }

  Device a, b;
  std::string code;
};

struct FailureCase {
  // Becomes the end of the test's name, so it has to be unique and made of letters and digits.
  const char* name;
  Json fault;
  bool on_push;         // the fault hits A's push, else B's pull
  std::string message;  // the full text of the run's error
};

class FaultCaseTest : public FaultsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FaultCaseTest, TheRunFailsWithTheUsersMessageAndTheNextOneCatchesUp) {
  const FailureCase& c = GetParam();
  change_on_a("after");
  Device& failing = c.on_push ? a : b;
  // For a pull fault, A's change must already be on the server, and A's run must be over before
  // the fault is planted, or A's own pull would meet it instead of B's.
  if (!c.on_push) a.synced();
  fault(c.fault);
  const auto after = failing.meta("sync_after");
  const auto unsynced = failing.unsynced();

  auto report = failing.sync();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().full(), c.message);
  // Had the failing device moved its place forward, it would not ask for the missed page again;
  // had its unsynced count dropped, A's change would not be sent again.
  EXPECT_EQ(failing.meta("sync_after"), after);
  EXPECT_EQ(failing.unsynced(), unsynced);

  // A goes first so that B can fetch the change in a single run. Where the server stored the push
  // but its reply was lost, A still counts the change as unsynced and sends it a second time,
  // which must do no harm.
  a.synced();
  b.synced();
  EXPECT_EQ(title_on(b), "after");
  EXPECT_EQ(a.unsynced(), 0);
}

// The text under "error" is what the user sees after the name of the step: with status 503 it
// gives "sending changes: down for a moment". A body that is not such JSON, like "<html>", is
// shown with its status code instead.
const std::string kBody = R"({"error":"down for a moment"})";

// A status of 200 is no proof of success: the push answered with "{}" and the pull answered with
// "[{" must both fail the run. The corrupted page is planted twice because the run looks at a page
// a second time before giving up.
INSTANTIATE_TEST_SUITE_P(
    Server, FaultCaseTest,
    ::testing::Values(
        FailureCase{"PushRefused",
                    {{"path", "/v1/push"}, {"kind", "status"}, {"status", 503}, {"body", kBody}},
                    true,
                    "sending changes: down for a moment"},
        FailureCase{"PushAnsweredWithAProxyPage",
                    {{"path", "/v1/push"}, {"kind", "status"}, {"status", 502}, {"body", "<html>"}},
                    true,
                    "sending changes: Sync server error 502: <html>"},
        FailureCase{"PushStoredButItsReplyLost",
                    {{"path", "/v1/push"},
                     {"kind", "status"},
                     {"status", 500},
                     {"body", kBody},
                     {"after_handler", true}},
                    true,
                    "sending changes: down for a moment"},
        FailureCase{"PushWithoutASeq",
                    {{"path", "/v1/push"}, {"kind", "status"}, {"status", 200}, {"body", "{}"}},
                    true,
                    "sending changes: bad reply from sync server"},
        FailureCase{"CodeRefused",
                    {{"path", "/v1/push"}, {"kind", "status"}, {"status", 401}},
                    true,
                    "sending changes: The sync server refused this sync code"},
        FailureCase{"PullRefused",
                    {{"path", "/v1/pull"}, {"kind", "status"}, {"status", 500}, {"body", kBody}},
                    false,
                    "fetching changes: down for a moment"},
        FailureCase{"PullNotJson",
                    {{"path", "/v1/pull"}, {"kind", "status"}, {"status", 200}, {"body", "[{"}},
                    false,
                    "fetching changes: Failed to read JSON: EOF while parsing an object at line 1 "
                    "column 2"},
        // Corrupted on the second look too: nothing on the page opens.
        FailureCase{"PullCorrupted",
                    {{"path", "/v1/pull"}, {"kind", "corrupt"}, {"count", 2}},
                    false,
                    "Sync data could not be decrypted: is the sync code the same on every device?"},
        FailureCase{"PullStuck",
                    {{"path", "/v1/pull"}, {"kind", "stuck"}},
                    false,
                    "fetching changes: bad reply from sync server"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultsTest, AReplayedBlobIsHarmless) {
  change_on_a("after");
  a.synced();
  fault({{"path", "/v1/pull"}, {"kind", "replay"}});
  const SyncReport report = b.synced();
  EXPECT_EQ(title_on(b), "after");
  // A lower bound, since the replayed blob may add to the count; what matters is that the title is
  // right.
  EXPECT_GE(report.received, 1u);
}

TEST_F(FaultsTest, ARequestPastTheDeadlineCannotReachTheServer) {
  change_on_a("after");
  a.synced();
  fault({{"path", "/v1/pull"}, {"kind", "delay"}, {"delay_ms", 250}});
  // The transport gives up after 100 ms while the server holds its answer for 250 ms, so the
  // deadline is sure to pass first.
  auto report = b.sync(true, make_curl_transport(std::chrono::milliseconds(100)));
  ASSERT_FALSE(report);
  EXPECT_TRUE(report.error().full().starts_with("fetching changes: Cannot reach the sync server ("))
      << report.error().full();
  b.synced();
  EXPECT_EQ(title_on(b), "after");
}

TEST_F(FaultsTest, AFailedProbeIsRepeatedBeforeAnythingElse) {
  Device c;
  c.write(EntityKind::Task, "33333333-3333-4333-8333-333333333333", {{"title", "C's own"}});
  c.enable(url(), code);
  // The check of the code is itself a pull, so a fault on the pull path stops C at its very first
  // step.
  fault({{"path", "/v1/pull"}, {"kind", "status"}, {"status", 500}, {"body", kBody}});
  auto report = c.sync();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().full(), "checking the sync code: down for a moment");
  // The mark stays after a failed check, so the next run starts with the check again rather than
  // sending C's row under a code not yet confirmed.
  EXPECT_EQ(c.meta("sync_check"), "1");
  EXPECT_GT(c.unsynced(), 0);  // nothing was sent
  c.synced();
  EXPECT_FALSE(c.meta("sync_check"));
  EXPECT_EQ(title_on(c), "before");
}

TEST_F(FaultsTest, ACodeNoDeviceAnnouncedStopsAtTheProbe) {
  Device c;
  SyncKey unknown{};
  // Any filled key gives a well-formed code, so the run gets as far as asking the server, which
  // has no announcement for it.
  unknown.fill(3);
  c.enable(url(), format_sync_code(unknown));
  auto report = c.sync();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().full(),
            "checking the sync code: No device has turned sync on with this code yet. Check the "
            "code, or open Brindo on the device that made it and let it sync first.");
}

TEST_F(FaultsTest, APlainHttpServerElsewhereIsRefusedBeforeAnythingIsSent) {
  Device c;
  c.write(EntityKind::Task, "33333333-3333-4333-8333-333333333333", {{"title", "private"}});
  // Without a code C starts a new account and has nothing to check, so sending is the first step
  // and the one named in the error.
  c.enable("http://sync.example.com");
  auto report = c.sync();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().full(),
            "sending changes: The sync server address must begin with https:// (plain http:// is "
            "only allowed for a server on this computer)");
  // The account still counts as new and the row as unsynced, so both can go once the address is
  // put right.
  EXPECT_EQ(c.meta("sync_new"), "1");
  EXPECT_GT(c.unsynced(), 0);
}

}  // namespace
}  // namespace brindo::testing
