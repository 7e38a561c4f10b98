// Clients that trickle their heads or keep silent hold no serving thread: honest requests are
// answered beside them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "server_fixture.h"
#include "support/client_crowd.h"
#include "support/loopback_client.h"

namespace brindo::sync_server::testing {
namespace {

using brindo::testing::loopback_exchange;

class SlowClientsTest : public ServerTest {};

std::string request_head(const std::string& line, const Account& a, const std::string& more = "") {
  return line + " HTTP/1.1\r\nX-Account: " + a.id + "\r\nX-Device: " + a.device +
         "\r\nAuthorization: Bearer " + a.token + "\r\nConnection: close\r\n" + more + "\r\n";
}

TEST_F(SlowClientsTest, HonestRequestsAreAnsweredBesideSlowAndIdleClients) {
  // Cut slow heads after 3 s, so that the slow clients come back while the honest ones ask.
  options().head_deadline = std::chrono::seconds(3);
  restart();
  const Account a = account(1);
  register_account(a);
  const int port = server().port();
  // Every connection takes a descriptor on both sides, in this one process.
  const int idle = std::clamp((brindo::testing::open_file_limit() - 1024) / 2, 0, 3000);
  brindo::testing::ClientCrowd crowd(
      port, 200, "GET /v1/pull?after=0 HTTP/1.1\r\nX-Pad: ", std::chrono::seconds(2), idle);
  EXPECT_EQ(crowd.idle_connected(), idle);

  const std::string pull = request_head("GET /v1/pull?after=0", a);
  // The honest clients ask until the slow ones have been cut and come back (at most 60 s,
  // however loaded the machine).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  do {
    // Each is read for up to 10 s: far more than an answer needs, however loaded the machine.
    EXPECT_EQ(status_line(loopback_exchange(port, pull)), "HTTP/1.1 200 OK");
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  } while (crowd.reconnects() == 0 && std::chrono::steady_clock::now() < end);
  EXPECT_GT(crowd.reconnects(), 0) << "no slow client was cut and came back";
}

}  // namespace
}  // namespace brindo::sync_server::testing
