// What strangers and crowds of one account or one address may hold of the server: a few bodies
// of accounts not yet known, a few requests of one account, a few long polls of one address.
// Past those they are refused at once, and everyone else is answered.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/head_waiter.h"
#include "server_fixture.h"
#include "support/loopback_client.h"
#include "support/trickling_client.h"
#include "sync_server/blob_files.h"
#include "sync_server/body_gate.h"
#include "sync_server/peer_group.h"

namespace brindo::sync_server::testing {
namespace {

using namespace std::chrono_literals;
using brindo::testing::TricklingClient;

class CrowdLimitsTest : public ServerTest {
 protected:
  // New accounts register and an invite is peeked (from 127.0.0.1), as strangers.
  void expect_strangers_let_in() const {
    for (int i = 0; i < 8; ++i) EXPECT_EQ(status(push(account(200 + i), "[]")), 200) << i;
    const Account owner = account(200);
    const std::string token = invite(owner, create_space(owner, 1));
    const auto peek =
        client().Post("/v1/share/peek", json_compact(Json{{"token", token}}), "application/json");
    EXPECT_EQ(status(peek), 200);
  }
};

std::string push_head(const Account& a, std::size_t length) {
  return "POST /v1/push HTTP/1.1\r\nX-Account: " + a.id + "\r\nX-Device: " + a.device +
         "\r\nAuthorization: Bearer " + a.token +
         "\r\nConnection: close\r\nContent-Length: " + std::to_string(length) + "\r\n\r\nb";
}

// A body too large to wait with its head (net::kBodyWithHead): it takes a stranger's place.
constexpr std::size_t kPlacedBody = net::kBodyWithHead + 4096;

// The status line a stranger's push of a body that must take a place gets at once (from
// `source` when given), or "" when it was let in and is being read.
std::string placed_push_status(int port, const Account& a, const char* source = nullptr) {
  const int fd = brindo::testing::loopback_connect_from(source, port);
  const std::string head = push_head(a, kPlacedBody);
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[512];
  for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, 2000) == 1;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return status_line(answer);
}

// Keeps `count` trickling pushes going, each made again by `make(n)` (n counting every one made)
// once the server closed it (a try that met another's place taken), until `refused()` is true;
// false when it never was within 30 s.
template <class Make, class Refused>
bool hold_until_refused(std::vector<std::unique_ptr<TricklingClient>>& held, std::size_t count,
                        Make make, Refused refused) {
  held.resize(count);
  int made = 0;
  for (auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
    for (auto& client : held)
      if (!client || client->wait_until_cut(0s)) client = make(made++);
    std::this_thread::sleep_for(300ms);
    if (refused()) return true;
  }
  return false;
}

TEST_F(CrowdLimitsTest, StrangersBodiesAreReadAFewAtATimeAndAtAPace) {
  // Long enough to see them read however loaded the machine, far below the request's deadline.
  options().stranger_grace = 8s;
  options().stranger_bytes_per_second = 1024;
  restart();
  const Account known = account(1);
  register_account(known);
  // Invented accounts, each pushing a body a byte at a time: a few are read, and one more
  // stranger is then refused at once.
  std::vector<std::unique_ptr<TricklingClient>> strangers;
  std::vector<Account> trickled;
  std::string refused;
  int next_prober = 1000;
  ASSERT_TRUE(hold_until_refused(
      strangers, kStrangerBodies,
      [&](int n) {
        trickled.push_back(account(100 + n));
        return std::make_unique<TricklingClient>(server().port(),
                                                 push_head(trickled.back(), kPlacedBody), 300ms);
      },
      [&] {
        // Each try a new stranger.
        refused = placed_push_status(server().port(), account(next_prober++));
        return refused == "HTTP/1.1 503 Service Unavailable";
      }));
  // A known account pushes beside them.
  EXPECT_EQ(status(push(known, "honest")), 200);
  // Below the pace, each is cut off long before the request's deadline.
  for (auto& s : strangers) EXPECT_TRUE(s->wait_until_cut(30s));
  // None of them was registered.
  for (const Account& a : trickled) EXPECT_EQ(status(pull(a, 0)), 404);
}

TEST_F(CrowdLimitsTest, OneSlowStrangersBodyKeepsNewAccountsAndInvitePeeksOut) {
  // A push with invented credentials declares the largest body and sends a little of it.
  const int fd = brindo::testing::loopback_connect(server().port());
  const std::string start =
      push_head(account(100), options().max_body_bytes) + std::string(kBlobFileBytes + 4096, 'b');
  ASSERT_EQ(::send(fd, start.data(), start.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(start.size()));
  // It is being read: what came of it is in its blob's file.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  const auto partial_written = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "sync.db-blobs"))
      if (entry.path().filename().string().starts_with(".")) return true;
    return false;
  };
  while (!partial_written()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the slow body was never read";
    std::this_thread::sleep_for(5ms);
  }
  // The strangers' other places are open.
  expect_strangers_let_in();
  ::close(fd);
}

// Strangers from one address that open many connections, each made again once cut, hold a few
// of the strangers' places, and those of other addresses stay open to them.
TEST_F(CrowdLimitsTest, ManyStrangersBodiesFromOneAddressLeaveOtherAddressesTheirPlaces) {
  options().stranger_grace = 60s;  // the crowd is not cut for its pace meanwhile
  restart();
  std::vector<std::unique_ptr<TricklingClient>> crowd;
  int next_prober = 1000;
  ASSERT_TRUE(hold_until_refused(
      crowd, kStrangerBodies,
      [&](int n) {
        return std::make_unique<TricklingClient>(
            server().port(), push_head(account(100 + n), kPlacedBody), 300ms, 60s, "127.0.0.2");
      },
      [&] {
        return placed_push_status(server().port(), account(next_prober++), "127.0.0.2") ==
               "HTTP/1.1 503 Service Unavailable";
      }));
  expect_strangers_let_in();
}

// Slow bodies from many addresses, two each (the most one address may send at once), take
// every place strangers have; registrations and invite peeks, whose small bodies come whole
// with their heads, need none and are served all the same.
TEST_F(CrowdLimitsTest, SlowBodiesFromManyAddressesKeepNoRegistrationOrPeekOut) {
  options().stranger_grace = 60s;  // the crowd is not cut for its pace meanwhile
  restart();
  std::vector<std::unique_ptr<TricklingClient>> crowd;
  const std::string addresses[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5",
                                   "127.0.0.6", "127.0.0.7", "127.0.0.8", "127.0.0.9"};
  int next_prober = 1000;
  ASSERT_TRUE(hold_until_refused(
      crowd, kStrangerBodies,
      [&](int n) {
        return std::make_unique<TricklingClient>(
            server().port(), push_head(account(100 + n), options().max_body_bytes), 300ms, 60s,
            addresses[static_cast<std::size_t>(n) % std::size(addresses)].c_str());
      },
      [&] {
        return placed_push_status(server().port(), account(next_prober++), "127.0.0.10") ==
               "HTTP/1.1 503 Service Unavailable";
      }));
  expect_strangers_let_in();
}

// Past a short grace a stranger's body must keep a pace of its own, higher than a known
// account's: a slow one gives its place back within seconds, while a known account's body at
// the same pace is read on.
TEST_F(CrowdLimitsTest, AStrangersSlowBodyIsCutAfterAShortGraceAKnownAccountsIsNot) {
  options().stranger_grace = 1s;
  options().body_grace = 60s;
  restart();
  const Account known = account(1);
  register_account(known);
  TricklingClient stranger(server().port(), push_head(account(2), kPlacedBody), 100ms);
  TricklingClient member(server().port(), push_head(known, kPlacedBody), 100ms);
  EXPECT_TRUE(stranger.wait_until_cut(20s));
  EXPECT_FALSE(member.wait_until_cut(1s));
  EXPECT_EQ(status(pull(account(2), 0)), 404) << "the cut stranger was registered";
}

TEST_F(CrowdLimitsTest, OneAccountHoldsAFewServingThreadsAtMost) {
  options().requests_per_account = 2;
  options().body_grace = 60s;
  restart();
  const Account greedy = account(1);
  const Account other = account(2);
  register_account(greedy);
  register_account(other);
  // Two pushes whose bodies come slowly hold the account's two places: one more call of the
  // account is refused at once.
  std::vector<std::unique_ptr<TricklingClient>> slow;
  EXPECT_TRUE(hold_until_refused(
      slow, 2,
      [&](int) {
        return std::make_unique<TricklingClient>(server().port(), push_head(greedy, kPlacedBody),
                                                 300ms);
      },
      [&] { return status(pull(greedy, 0)) == 503; }));
  EXPECT_EQ(status(pull(other, 0)), 200);
  EXPECT_EQ(status(push(other, "news")), 200);
}

// Sends a long poll of `a` from the address `source` and leaves it waiting; the socket.
int poll_from(const char* source, int port, const Account& a) {
  const int fd = brindo::testing::loopback_connect_from(source, port);
  const std::string request = "GET /v1/wait?after=1 HTTP/1.1\r\nX-Account: " + a.id +
                              "\r\nX-Device: " + a.device + "\r\nAuthorization: Bearer " + a.token +
                              "\r\nConnection: close\r\n\r\n";
  EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  return fd;
}

TEST_F(CrowdLimitsTest, OneAddressTakesAFewLongPollPlacesAtMost) {
  options().threads = 32;
  options().polls_per_address = 3;
  options().hold = 20s;
  restart();
  std::vector<Account> crowd;
  for (int i = 0; i < 4; ++i) {
    crowd.push_back(account(10 + i));
    register_account(crowd.back());
  }
  // Four accounts at one address, two polls each: three wait, the rest are answered at once.
  std::vector<int> sockets;
  for (const Account& a : crowd)
    for (int i = 0; i < 2; ++i) sockets.push_back(poll_from("127.0.0.2", server().port(), a));
  wait_for_parked_polls(3);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(server().waiting_polls(), 3u);
  // An account at another address still finds a place.
  const Account honest = account(1);
  register_account(honest);
  sockets.push_back(poll_from("127.0.0.1", server().port(), honest));
  wait_for_parked_polls(4);
  for (const int fd : sockets) ::close(fd);
}

// Reads a poll's answer (the server closes the connection after it; 10 s at most) and closes
// the socket.
std::string poll_answer(int fd) {
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return answer;
}

// Polls hold no serving thread: strangers' accounts at several addresses, each as many polls as
// it may have, take no place of an honest account's, which waits its whole hold, and the few
// serving threads answer everything else meanwhile.
TEST_F(CrowdLimitsTest, StrangersPollsFromManyAddressesLeaveAnHonestPollItsHold) {
  options().threads = 8;
  options().hold = 3s;
  restart();
  std::vector<int> crowd;
  int n = 10;
  for (const char* address : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
    for (int a = 0; a < 2; ++a) {
      const Account stranger = account(n++);
      register_account(stranger);
      for (int i = 0; i < 4; ++i) crowd.push_back(poll_from(address, server().port(), stranger));
    }
  }
  wait_for_parked_polls(32);
  // Each bound still holds for the strangers: a fifth poll of an account, a ninth of an address.
  EXPECT_EQ(body(get(account(10), "/v1/wait?after=1")), (Json{{"changed", false}}));
  const Account fresh = account(99);
  register_account(fresh);
  EXPECT_THAT(poll_answer(poll_from("127.0.0.2", server().port(), fresh)),
              ::testing::EndsWith(R"({"changed":false})"));
  EXPECT_EQ(server().waiting_polls(), 32u);

  const Account honest = account(1);
  register_account(honest);
  const auto started = std::chrono::steady_clock::now();
  const int poll = poll_from("127.0.0.1", server().port(), honest);
  wait_for_parked_polls(33);
  EXPECT_EQ(status(pull(fresh, 0)), 200);
  EXPECT_EQ(status(push(fresh, "news")), 200);
  EXPECT_THAT(poll_answer(poll), ::testing::EndsWith(R"({"changed":false})"));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 3s - 50ms);
  for (const int fd : crowd) ::close(fd);
}

// A poll whose client has gone gives its place back at once, not at the end of its hold.
TEST_F(CrowdLimitsTest, APollWhoseClientClosedFreesItsPlace) {
  options().polls_per_account = 1;
  options().hold = 30s;
  restart();
  const Account a = account(1);
  register_account(a);
  const int gone = poll_from("127.0.0.1", server().port(), a);
  wait_for_parked_polls(1);
  ::close(gone);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (server().waiting_polls() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  EXPECT_EQ(server().waiting_polls(), 0u);
  // The account's one place is free: its next poll waits, and a push answers it.
  const int poll = poll_from("127.0.0.1", server().port(), a);
  wait_for_parked_polls(1);
  EXPECT_EQ(status(push(a.on_device("dev00002"), "news")), 200);
  EXPECT_THAT(poll_answer(poll), ::testing::EndsWith(R"({"changed":true})"));
}

TEST(PeerGroupTest, GroupsIpv6ByItsNetwork) {
  EXPECT_EQ(peer_group("192.0.2.7"), "192.0.2.7");
  EXPECT_EQ(peer_group("::ffff:192.0.2.7"), "192.0.2.7");
  EXPECT_EQ(peer_group("2001:db8:1:2:aaaa::1"), "2001:db8:1:2::/64");
  EXPECT_EQ(peer_group("2001:db8:1:2:bbbb::9"), peer_group("2001:db8:1:2:aaaa::1"));
  EXPECT_NE(peer_group("2001:db8:1:3::1"), peer_group("2001:db8:1:2::1"));
  EXPECT_EQ(peer_group("not an address"), "not an address");
}

}  // namespace
}  // namespace brindo::sync_server::testing
