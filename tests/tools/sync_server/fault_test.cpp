// Faults played on purpose, in-process and through the admin endpoint of a test server.

#include "server_fixture.h"
#include "support/result_asserts.h"

namespace brindo::sync_server::testing {
namespace {

// The tests queue faults in a running server, then make ordinary client calls and compare each
// answer with what the fault should have done to it. All of them start from the same account log,
// seqs 1 to 4, so a pull after 3 gives just "four" and the next push takes seq 5. A fault is used
// up by the calls it matches, so the order of calls within a test matters. Most tests queue
// through the server object; the last one goes over HTTP.
class FaultTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    register_account(a);  // seq 1 "[]"
    for (const char* blob : {"two", "three", "four"}) ASSERT_EQ(status(push(a, blob)), 200);
  }
  void add(const Json& fault) {
    auto parsed = ASSERT_VALUE(Fault::from_json(fault));
    server().faults().add(parsed);
  }
  const Account a = account(1);
};

TEST_F(FaultTest, AStatusFaultAnswersTheNextCallsOfItsPathThenPasses) {
  add(Json{{"path", "/v1/pull"},
           {"kind", "status"},
           {"count", 2},
           {"status", 503},
           {"body", R"({"error":"down for a moment"})"}});
  // With no count given, the fault covers one call: the first push below takes it and the second
  // is served. The body is not JSON and must arrive unchanged.
  add(Json{
      {"path", "/v1/push"}, {"kind", "status"}, {"status", 502}, {"body", "<html>proxy</html>"}});
  for (int i = 0; i < 2; ++i) {
    const auto r = pull(a, 0);
    EXPECT_EQ(status(r), 503);
    EXPECT_EQ(error_text(r), "down for a moment");
  }
  // Both counts are spent, so the third pull reaches the log.
  EXPECT_EQ(items(body(pull(a, 3))), (Items{{4, "four"}}));

  const auto proxy = push(a, "lost");
  EXPECT_EQ(status(proxy), 502);
  EXPECT_EQ(proxy->body, "<html>proxy</html>");
  EXPECT_EQ(proxy->get_header_value("Content-Type"), "text/plain");
  EXPECT_EQ(body(push(a, "five")), (Json{{"seq", 5}}));  // the refused push stored nothing
}

TEST_F(FaultTest, AFaultAfterTheHandlerLosesTheReplyButKeepsTheEffect) {
  // The push is stored as seq 5 before its answer becomes a 500, which the pull after 4 shows.
  add(Json{{"path", "/v1/push"}, {"kind", "status"}, {"status", 500}, {"after_handler", true}});
  EXPECT_EQ(status(push(a, "stored anyway")), 500);
  EXPECT_EQ(items(body(pull(a, 4))), (Items{{5, "stored anyway"}}));
}

TEST_F(FaultTest, ScopesTellAccountCallsFromSpaceCalls) {
  const std::string space = create_space(a, 1);
  ASSERT_EQ(status(push(a, "in the space", space)), 200);
  add(Json{{"path", "/v1/pull"}, {"kind", "status"}, {"scope", "space"}, {"status", 500}});
  // A call outside the scope must not use the fault up, or the space pull that follows would get
  // 200.
  EXPECT_EQ(status(pull(a, 0)), 200);
  EXPECT_EQ(status(pull(a, 0, space)), 500);
  EXPECT_EQ(status(pull(a, 0, space)), 200);
  add(Json{{"path", "/v1/pull"}, {"kind", "status"}, {"scope", "account"}, {"status", 500}});
  EXPECT_EQ(status(pull(a, 0, space)), 200);
  EXPECT_EQ(status(pull(a, 0)), 500);
}

TEST_F(FaultTest, ADelayHoldsTheCallBeforeItRuns) {
  add(Json{{"path", "/v1/pull"}, {"kind", "delay"}, {"delay_ms", 250}});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(items(body(pull(a, 3))), (Items{{4, "four"}}));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
}

TEST_F(FaultTest, PageFaultsCorruptReplayOrStallOnePull) {
  // Corrupt: the same seqs, each blob with one bit of its last byte flipped.
  add(Json{{"path", "/v1/pull"}, {"kind", "corrupt"}});
  // Flipping the lowest bit turns 'e' (0x65) into 'd' and 'r' (0x72) into 's'. The second pull
  // shows that the stored blobs were not altered.
  EXPECT_EQ(items(body(pull(a, 2))), (Items{{3, "thred"}, {4, "fous"}}));
  EXPECT_EQ(items(body(pull(a, 2))), (Items{{3, "three"}, {4, "four"}}));

  // Replay: the blob at the position comes again before the new ones.
  add(Json{{"path", "/v1/pull"}, {"kind", "replay"}});
  EXPECT_EQ(items(body(pull(a, 2))), (Items{{2, "two"}, {3, "three"}, {4, "four"}}));

  // Stuck: the page does not move past the position, with or without blobs after it.
  add(Json{{"path", "/v1/pull"}, {"kind", "stuck"}, {"count", 2}});
  // Both blobs carry the position asked for, 2, instead of 3 and 4. With nothing after 4, the blob
  // at the position comes back instead. The third pull, past the count, gets the empty page.
  EXPECT_EQ(items(body(pull(a, 2))), (Items{{2, "three"}, {2, "four"}}));
  EXPECT_EQ(items(body(pull(a, 4))), (Items{{4, "four"}}));
  EXPECT_EQ(items(body(pull(a, 4))), Items{});
}

TEST_F(FaultTest, TheAdminEndpointExistsOnlyOnATestServer) {
  EXPECT_EQ(status(client().Post("/admin/faults", R"({"path":"/v1/pull","kind":"status"})",
                                 "application/json")),
            404);
  EXPECT_EQ(status(pull(a, 0)), 200);

  options().test_faults = true;
  restart();
  httplib::Client raw = client();
  const auto queued = raw.Post("/admin/faults",
                               R"([{"path":"/v1/pull","kind":"status","status":429,"count":3},)"
                               R"({"path":"/v1/wait","kind":"status","status":504}])",
                               "application/json");
  EXPECT_EQ(body(queued), (Json{{"queued", 2}}));
  EXPECT_EQ(status(pull(a, 0)), 429);
  EXPECT_EQ(status(get(a, "/v1/wait?after=0")), 504);
  // One pull has used one of the three 429s; without the clear, the next pull would get another.
  EXPECT_EQ(status(raw.Post("/admin/faults/clear", "", "application/json")), 200);
  EXPECT_EQ(status(pull(a, 0)), 200);

  for (const char* bad : {R"({"kind":"status"})", R"({"path":"/v1/pull","kind":"melt"})",
                          R"({"path":"/v1/pull","kind":"status","count":0})", "not json"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(status(raw.Post("/admin/faults", bad, "application/json")), 400);
  }
  // A refused body must leave nothing queued, or this pull could fail.
  EXPECT_EQ(status(pull(a, 0)), 200);
}

}  // namespace
}  // namespace brindo::sync_server::testing
