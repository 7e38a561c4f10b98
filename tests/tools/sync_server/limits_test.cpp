// What one client may take of the server: the size of a request body however it is sent, the
// serving threads held by long polls or by slow requests, and the space of change batches.

#include <algorithm>
#include <cstdio>
#include <future>
#include <memory>
#include <vector>

#include "server_fixture.h"
#include "support/loopback_client.h"
#include "support/trickling_client.h"

namespace brindo::sync_server::testing {
namespace {

class LimitsTest : public ServerTest {};

// A push whose body comes in chunks of 1 KiB, `size` bytes in all.
std::string chunked_push(const Account& a, const std::string& path, std::size_t size) {
  std::string request = "POST " + path + " HTTP/1.1\r\nHost: x\r\nX-Account: " + a.id +
                        "\r\nX-Device: " + a.device + "\r\nAuthorization: Bearer " + a.token +
                        "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  for (std::size_t sent = 0; sent < size; sent += 1024) {
    const std::size_t n = std::min<std::size_t>(1024, size - sent);
    char head[16];
    std::snprintf(head, sizeof head, "%zx\r\n", n);
    request += head + std::string(n, 'b') + "\r\n";
  }
  return request + "0\r\n\r\n";
}

TEST_F(LimitsTest, BodiesPastTheLimitAreRefusedHoweverTheyAreSent) {
  options().max_body_bytes = 4096;
  restart();
  const Account a = account(1);
  register_account(a);
  const int port = server().port();
  struct Case {
    const char* what;
    std::string request;
    const char* status_line;
  } cases[] = {
      {"chunked within the limit", chunked_push(a, "/v1/push", 4096), "HTTP/1.1 200 OK"},
      {"chunked past the limit", chunked_push(a, "/v1/push", 64 * 1024),
       "HTTP/1.1 413 Payload Too Large"},
      {"chunked share call past its limit", chunked_push(a, "/v1/share/create", 64 * 1024),
       "HTTP/1.1 413 Payload Too Large"},
      {"chunked to no endpoint", chunked_push(a, "/v1/elsewhere", 64 * 1024),
       "HTTP/1.1 404 Not Found"},
      {"chunked with another method", "PUT" + chunked_push(a, "/v1/push", 64 * 1024).substr(4),
       "HTTP/1.1 405 Method Not Allowed"},
      {"declared length past the limit",
       "POST /v1/push HTTP/1.1\r\nX-Account: " + a.id + "\r\nContent-Length: 4097\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large"},
  };
  for (const Case& c : cases) {
    const std::string answer = brindo::testing::loopback_exchange(port, c.request);
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), c.status_line) << c.what;
  }
  // Only the push within the limit was stored.
  const Items stored = items(body(pull(a, 0)));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].second, std::string(4096, 'b'));
}

TEST_F(LimitsTest, OneAccountsLongPollsLeaveThreadsForEveryoneElse) {
  options().threads = 8;
  options().polls_per_account = 2;
  options().hold = std::chrono::seconds(20);
  restart();
  const Account a = account(1);
  const Account b = account(2);
  register_account(a);
  register_account(b);

  // As many polls as the server has threads: two wait, the rest are answered at once.
  std::vector<std::future<Json>> polls;
  for (int i = 0; i < 8; ++i)
    polls.push_back(
        std::async(std::launch::async, [&] { return body(get(a, "/v1/wait?after=1")); }));
  std::size_t answered = 0;
  std::vector<bool> done(polls.size(), false);
  while (answered < 6) {
    for (std::size_t i = 0; i < polls.size(); ++i) {
      if (done[i] || polls[i].wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        continue;
      done[i] = true;
      ++answered;
      EXPECT_EQ(polls[i].get(), (Json{{"changed", false}}));
    }
  }
  ASSERT_EQ(answered, 6u) << "two polls wait";
  // Another account still pushes, and may still wait; a push to the account wakes its polls.
  EXPECT_EQ(status(push(b, "honest")), 200);
  auto other = std::async(std::launch::async, [&] { return body(get(b, "/v1/wait?after=2")); });
  EXPECT_EQ(status(push(a.on_device("dev00002"), "news")), 200);
  EXPECT_EQ(status(push(b.on_device("dev00002"), "news")), 200);
  EXPECT_EQ(other.get(), (Json{{"changed", true}}));
  for (std::size_t i = 0; i < polls.size(); ++i) {
    if (!done[i]) {
      EXPECT_EQ(polls[i].get(), (Json{{"changed", true}}));
    }
  }
}

TEST_F(LimitsTest, SlowRequestsAreCutOffAndHoldNoOneUp) {
  options().threads = 4;
  options().head_deadline = std::chrono::milliseconds(1000);
  options().request_deadline = std::chrono::milliseconds(2000);
  restart();
  const Account a = account(1);
  register_account(a);
  const int port = server().port();
  // Twice as many clients as threads send their headers a byte at a time, never finishing.
  std::vector<std::unique_ptr<brindo::testing::TricklingClient>> slow;
  for (int i = 0; i < 8; ++i)
    slow.push_back(std::make_unique<brindo::testing::TricklingClient>(
        port, "GET /v1/pull?after=0 HTTP/1.1\r\nX-Slow: ", std::chrono::milliseconds(300)));
  EXPECT_EQ(status(pull(a, 0)), 200) << "answered while the slow clients send";
  for (auto& client : slow) EXPECT_TRUE(client->wait_until_cut(std::chrono::seconds(30)));
  // A body that does not come whole in time is cut off as well.
  brindo::testing::TricklingClient slow_body(
      port, "POST /v1/push HTTP/1.1\r\nContent-Length: 100000\r\n\r\nx",
      std::chrono::milliseconds(300));
  EXPECT_TRUE(slow_body.wait_until_cut(std::chrono::seconds(30)));
}

TEST_F(LimitsTest, ChangeBatchesCountAgainstOneSpaceForAnAccountAndTheProjectsItCreated) {
  options().change_quota_bytes = 100;
  options().file_quota_bytes = 1000;
  restart();
  const Account owner = account(1);
  const Account member = account(2);
  register_account(owner);  // two bytes
  register_account(member);
  const std::string space = create_space(owner, 1);
  ASSERT_EQ(status(share(member, "join", Json{{"token", invite(owner, space)}})), 200);
  EXPECT_EQ(status(push(owner, std::string(48, 'c'))), 200);
  EXPECT_EQ(status(push(owner, std::string(30, 's'), space)), 200);
  // What the members push to the owner's project counts against the owner.
  EXPECT_EQ(status(push(member, std::string(20, 'm'), space)), 200);
  const auto full = push(owner, "d");
  EXPECT_EQ(status(full), 507);
  EXPECT_EQ(error_text(full), "change space full");
  EXPECT_EQ(status(push(member, "d", space)), 507);
  // A new project makes no room; the member's own log and the owner's files count apart.
  const std::string other = create_space(owner, 2);
  EXPECT_EQ(status(push(owner, "e", other)), 507);
  EXPECT_EQ(status(push(member, std::string(98, 'b'))), 200);
  EXPECT_EQ(status(push(owner, std::string(500, 'f'), "", true)), 200);
  // The count survives a restart.
  restart();
  EXPECT_EQ(status(push(owner, "d")), 507);
  EXPECT_EQ(status(push(owner, "e", space)), 507);
  EXPECT_EQ(items(body(pull(owner, 0))).size(), 3u);
}

}  // namespace
}  // namespace brindo::sync_server::testing
