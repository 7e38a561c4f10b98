// The command line, and the real executable started on a free port and stopped by a signal.

#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <vector>

#include "server_fixture.h"
#include "server_process.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"
#include "sync_server/server_options.h"
#include "sync_server/sync_server.h"

namespace brindo::sync_server {
namespace {

using testing::reply_status;
using testing::ServerProcess;

// Takes a vector so that a test can write its arguments as a braced list. The views point at the
// caller's string literals, which outlive the call.
Result<ServerOptions> parse(std::vector<std::string_view> args) { return parse_command_line(args); }

TEST(ServerOptionsTest, ListensOnLoopbackUnlessToldOtherwise) {
  const auto plain = ASSERT_VALUE(parse({"--db", "s.db"}));
  EXPECT_EQ(plain.host, "127.0.0.1");
  EXPECT_EQ(plain.port, 8787);
  EXPECT_FALSE(plain.test_faults);

  struct Case {
    const char* listen;
    const char* host;
    int port;
  };
  for (const Case& c : {Case{"127.0.0.1:0", "127.0.0.1", 0}, Case{"9000", "127.0.0.1", 9000},
                        Case{"[::1]:9001", "::1", 9001}, Case{"0.0.0.0:80", "0.0.0.0", 80}}) {
    SCOPED_TRACE(c.listen);
    // An IPv6 host is written in brackets to set its colons apart from the port's, and is stored
    // without them: "[::1]:9001" gives "::1" and 9001.
    const auto o = ASSERT_VALUE(parse({"--listen", c.listen, "--db", "s.db"}));
    EXPECT_EQ(o.host, c.host);
    EXPECT_EQ(o.port, c.port);
  }
}

// Nearly every number differs from the others, so a value stored in the wrong field shows up. The
// zeros check that --file-quota-bytes, --polls-per-address and --min-free-bytes accept 0, which
// --page-bytes and --polls-per-account do not.
TEST(ServerOptionsTest, ReadsEveryFlag) {
  const auto o = parse({"--db",
                        "s.db",
                        "--hold-ms",
                        "1000",
                        "--page-bytes",
                        "4096",
                        "--page-items",
                        "10",
                        "--max-body-bytes",
                        "2048",
                        "--file-quota-bytes",
                        "0",
                        "--invite-ttl-s",
                        "60",
                        "--threads",
                        "4",
                        "--test-faults",
                        "--log",
                        "--change-quota-bytes",
                        "7",
                        "--polls-per-account",
                        "3",
                        "--polls-per-address",
                        "0",
                        "--requests-per-account",
                        "5",
                        "--head-deadline-ms",
                        "1500",
                        "--request-deadline-ms",
                        "9000",
                        "--min-free-bytes",
                        "0",
                        "--new-account-bytes",
                        "123",
                        "--accounts-per-address",
                        "2",
                        "--forget-missing-blobs"});
  ASSERT_OK(o);
  EXPECT_EQ(o->db_path, "s.db");
  EXPECT_EQ(o->hold, std::chrono::milliseconds(1000));
  EXPECT_EQ(o->page_bytes, 4096);
  EXPECT_EQ(o->page_items, 10);
  EXPECT_EQ(o->max_body_bytes, 2048u);
  EXPECT_EQ(o->file_quota_bytes, 0);
  // The flag is in seconds and the field in milliseconds: 60 becomes 60'000.
  EXPECT_EQ(o->invite_ttl_ms, 60'000);
  EXPECT_EQ(o->threads, 4u);
  EXPECT_EQ(o->change_quota_bytes, 7);
  EXPECT_EQ(o->polls_per_account, 3u);
  EXPECT_EQ(o->polls_per_address, 0u);
  EXPECT_EQ(o->requests_per_account, 5u);
  EXPECT_EQ(o->head_deadline, std::chrono::milliseconds(1500));
  EXPECT_EQ(o->request_deadline, std::chrono::milliseconds(9000));
  EXPECT_EQ(o->min_free_bytes, 0);
  EXPECT_EQ(o->new_account_bytes, 123);
  EXPECT_EQ(o->accounts_per_address, 2u);
  EXPECT_TRUE(o->forget_missing_blobs);
  EXPECT_TRUE(o->test_faults);
  EXPECT_TRUE(o->log_requests);
}

TEST(ServerOptionsTest, RefusesWhatCannotWork) {
  // After the first two rows each list names a database, so that the refusal can only come from
  // the flag under test. 70000 is past the highest port, 65535; "[::1]9000" lacks the colon before
  // the port; a head deadline of 5000 ms would outlast the whole request's 4000; and --port is no
  // flag, since the port belongs to --listen.
  const std::vector<std::vector<std::string_view>> bad = {
      {},                                      // no database
      {"--db"},                                // value missing
      {"--db", "s.db", "--hold-ms", "60000"},  // a client gives up at 60 s
      {"--db", "s.db", "--hold-ms", "-1"},
      {"--db", "s.db", "--page-bytes", "0"},
      {"--db", "s.db", "--listen", "127.0.0.1:70000"},
      {"--db", "s.db", "--listen", ":80"},
      {"--db", "s.db", "--listen", "[::1]9000"},
      {"--db", "s.db", "--threads", "1"},
      {"--db", "s.db", "--polls-per-account", "0"},
      {"--db", "s.db", "--requests-per-account", "0"},
      {"--db", "s.db", "--head-deadline-ms", "5000", "--request-deadline-ms", "4000"},
      {"--db", "s.db", "--port", "80"},
  };
  for (const auto& args : bad) {
    const auto o = parse(args);
    // back() on an empty vector is undefined, and the first row is empty.
    EXPECT_FALSE(o) << (args.empty() ? "" : args.back());
  }
}

TEST(SyncServerStartTest, ServesOnIpv6LoopbackAndRefusesABusyPort) {
  brindo::testing::TempDir dir;
  ServerOptions o;
  o.db_path = dir / "sync.db";
  o.host = "::1";
  // Port 0 lets the system pick a free port; port() then tells which one it was.
  o.port = 0;
  auto v6 = SyncServer::start(o);
  if (!v6) GTEST_SKIP() << "no IPv6 loopback here: " << v6.error().full();
  EXPECT_EQ((*v6)->base_url(), "http://[::1]:" + std::to_string((*v6)->port()));
  httplib::Client client("::1", (*v6)->port());
  // The request carries no account headers, so a 401 is enough to show that the server answers on
  // this address.
  const auto r = client.Get("/v1/pull?after=0");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);

  // The first server still runs and holds this port. The second gets a database of its own, so
  // that the port is what stands in its way.
  o.port = (*v6)->port();
  o.db_path = dir / "other.db";
  EXPECT_FALSE(SyncServer::start(o));
}

// Two runs share one database file: the first registers the account by its push, the second must
// read that push back after the restart.
TEST(SyncServerProgramTest, PrintsItsPortServesAndStopsCleanlyOnASignal) {
  brindo::testing::TempDir dir;
  const std::string db = (dir / "sync.db").string();
  const httplib::Headers who = {{"X-Account", std::string(32, 'a')},
                                {"X-Device", "dev00001"},
                                {"Authorization", "Bearer " + std::string(64, 'b')}};
  for (int run = 0; run < 2; ++run) {
    ServerProcess server({"--listen", "127.0.0.1:0", "--db", db, "--hold-ms", "200"});
    const std::string port = server.first_line();
    // std::stoi throws on an empty string, so a program that printed no port has to fail here
    // first.
    ASSERT_FALSE(port.empty());
    httplib::Client client("127.0.0.1", std::stoi(port));
    client.set_read_timeout(std::chrono::seconds(20));
    if (run == 0) {
      EXPECT_EQ(reply_status(client.Get("/v1/pull?after=0", who)), 404);
      EXPECT_EQ(reply_status(client.Post("/v1/push", who, "blob", "application/octet-stream")),
                200);
    } else {
      const auto kept = client.Get("/v1/pull?after=0", who);
      ASSERT_TRUE(kept);
      // The blob comes back in base64: the four bytes of "blob" become "YmxvYg==". Comparing the
      // whole body also fixes the order of the keys.
      EXPECT_EQ(kept->body, R"([{"seq":1,"device":"dev00001","blob":"YmxvYg=="}])");
    }
    EXPECT_EQ(server.stop(SIGTERM), 0);
  }
}

// --db is missing, so the program ends before it has a port to print. Its status 2 is distinct
// from the 0 of a stop by signal.
TEST(SyncServerProgramTest, ABadCommandLineExitsWithStatusTwo) {
  ServerProcess server({"--listen", "127.0.0.1:0"});
  EXPECT_EQ(server.first_line(), "");
  EXPECT_EQ(server.stop(0), 2);
}

}  // namespace
}  // namespace brindo::sync_server
