#pragma once
// A sync server started in-process on a loopback port of its own, with a fixed clock, and
// accounts that talk to it over real HTTP as the desktop client does.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/base/json.h"
#include "support/fixed_clock.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"
#include "sync_server/credentials.h"
#include "sync_server/sync_server.h"

namespace brindo::sync_server::testing {

// Who sends a request: an account id, its auth token and a device id.
struct Account {
  std::string id;
  std::string token;
  std::string device = "dev00001";

  Account on_device(std::string other) const { return Account{id, token, std::move(other)}; }
};

// Account number n: distinct ids and tokens for distinct n.
inline Account account(int n) {
  char id[33];
  char token[65];
  std::snprintf(id, sizeof id, "%032x", n);
  std::snprintf(token, sizeof token, "%064x", 0x5eed0000 + n);
  return Account{id, token};
}

inline std::string space_id(int n) {
  char id[33];
  std::snprintf(id, sizeof id, "5bace%027x", n);
  return id;
}

// The status line of a raw HTTP answer.
inline std::string status_line(const std::string& answer) {
  return answer.substr(0, answer.find("\r\n"));
}

// The head of a raw request of `a` ("POST /v1/push", ...), closing its connection, with the
// header lines `more`.
inline std::string head_of(const std::string& line, const Account& a,
                           const std::string& more = "") {
  return line + " HTTP/1.1\r\nX-Account: " + a.id + "\r\nX-Device: " + a.device +
         "\r\nAuthorization: Bearer " + a.token + "\r\nConnection: close\r\n" + more + "\r\n";
}

// The status of an answer, or -1 when none came (the request failed or timed out).
inline int reply_status(const httplib::Result& r) { return r ? r->status : -1; }

// A pull page as (seq, decoded blob) pairs.
using Items = std::vector<std::pair<std::int64_t, std::string>>;

inline const std::string kAfterEverything = "9223372036854775807";

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override { server_.reset(); }

  // The options a test may change before (re)starting.
  ServerOptions& options() { return options_; }

  void start() {
    options_.db_path = dir_ / "sync.db";
    // The fixed clock, unless the test gave a clock of its own.
    if (options_.clock == &SystemClock::instance()) options_.clock = &clock_;
    server_ = ASSERT_VALUE(SyncServer::start(options_));
  }
  void restart() {
    server_.reset();
    start();
  }

  SyncServer& server() { return *server_; }

  // Waits until `n` long polls are parked in the server, so that what the test does next
  // happens while they wait; fails the test after 10 s.
  void wait_for_parked_polls(std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server_->waiting_polls() < n) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no parked poll after 10 s";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(std::chrono::seconds(10));
    return c;
  }

  static httplib::Headers headers(const Account& a) {
    return {{"X-Account", a.id}, {"X-Device", a.device}, {"Authorization", "Bearer " + a.token}};
  }

  httplib::Result get(const Account& a, const std::string& path) const {
    return client().Get(path, headers(a));
  }
  httplib::Result push(const Account& a, const std::string& blob, const std::string& space = "",
                       bool file = false) const {
    auto h = headers(a);
    if (file) h.emplace("X-Kind", "file");
    const std::string path = space.empty() ? "/v1/push" : "/v1/push?space=" + space;
    return client().Post(path, h, blob, "application/octet-stream");
  }
  httplib::Result pull(const Account& a, std::int64_t after, const std::string& space = "") const {
    const std::string path = space.empty()
                                 ? "/v1/pull?after=" + std::to_string(after)
                                 : "/v1/pull?space=" + space + "&after=" + std::to_string(after);
    return get(a, path);
  }
  httplib::Result share(const Account& a, const std::string& op, const Json& body) const {
    return client().Post("/v1/share/" + op, headers(a), json_compact(body), "application/json");
  }

  // The space of a new share owned by `owner`, and an invite token for it.
  std::string create_space(const Account& owner, int n) const {
    const auto r = share(owner, "create", Json{{"space", space_id(n)}});
    EXPECT_EQ(status(r), 200) << body(r);
    return space_id(n);
  }
  httplib::Result invite_reply(const Account& member, const std::string& space,
                               const std::string& sealed = "sealed invite") const {
    return share(member, "invite", Json{{"space", space}, {"wrapped", base64_encode(sealed)}});
  }
  std::string invite(const Account& member, const std::string& space,
                     const std::string& sealed = "sealed invite") const {
    const auto r = invite_reply(member, space, sealed);
    EXPECT_EQ(status(r), 200) << body(r);
    return body(r).value("token", "");
  }
  // An account known to the server: it pushed once to its own log.
  void register_account(const Account& a) const {
    const auto r = push(a, "[]");
    ASSERT_EQ(status(r), 200) << body(r);
  }

  static int status(const httplib::Result& r) { return reply_status(r); }

  static Json body(const httplib::Result& r) {
    EXPECT_TRUE(r) << "no reply: " << httplib::to_string(r.error());
    if (!r) return Json();
    auto parsed = parse_json(r->body);
    EXPECT_TRUE(parsed) << r->body;
    return parsed ? *parsed : Json();
  }
  static std::string error_text(const httplib::Result& r) { return body(r).value("error", ""); }

  // The seqs and decoded blobs of a pull page (an account array or a space's "blobs").
  static Items items(const Json& page) {
    const Json& list = page.is_object() ? page.at("blobs") : page;
    Items out;
    for (const auto& item : list)
      out.emplace_back(item.at("seq").get<std::int64_t>(),
                       base64_decode(item.at("blob").get<std::string>()).value_or("<bad base64>"));
    return out;
  }

  brindo::testing::TempDir dir_;
  brindo::testing::FixedClock clock_{1'700'000'000'000};
  ServerOptions options_ = [] {
    ServerOptions o;
    o.port = 0;
    o.hold = std::chrono::milliseconds(300);
    // Tests make many accounts from one address, on whatever disk the machine has: the bounds
    // on new accounts are set by the tests of them.
    o.accounts_per_address = 0;
    o.new_account_bytes = 0;
    return o;
  }();
  std::unique_ptr<SyncServer> server_;
};

}  // namespace brindo::sync_server::testing
