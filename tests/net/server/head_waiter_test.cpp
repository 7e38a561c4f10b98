// The head waiter on its own: what it hands to a serving thread, what it closes, and when.
// Each case is one of its guards; the bounds are small where the case needs them and long
// (30 s) where only the guard under test may end the wait early.

#include "net/head_waiter.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/loopback_client.h"

namespace brindo::net {
namespace {

using namespace std::chrono_literals;
using brindo::testing::loopback_connect;

void send_all(int fd, const std::string& bytes) {
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
}

// True when the peer closed `fd` within `limit` (what it sent first is read and dropped).
bool closed_within(int fd, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
  }
}

const std::string kHead = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";

// A head waiter on a loopback port whose handed-over connections queue up for the test.
class WaiterFixture : public ::testing::Test {
 protected:
  void start(HeadWaiter::Limits limits) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listen_fd_, 64), 0);
    socklen_t size = sizeof address;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    waiter_ = std::make_unique<HeadWaiter>(listen_fd_, limits, [this](WaitingConnection c) {
      std::unique_lock lock(mutex_);
      ready_.push_back(std::move(c));
      arrived_.notify_all();
      if (!hold_) return;
      held_ = true;
      arrived_.notify_all();
      arrived_.wait(lock, [this] { return !hold_; });
      held_ = false;
    });
    thread_ = std::thread([this] { waiter_->run(); });
  }

  void TearDown() override {
    release();
    if (waiter_) waiter_->stop();
    if (thread_.joinable()) thread_.join();
    for (const WaitingConnection& c : ready_) ::close(c.fd);
    if (listen_fd_ >= 0) ::close(listen_fd_);
  }

  // The next connection handed over within `limit`, or one with fd -1.
  WaitingConnection next_ready(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, limit, [this] { return !ready_.empty(); })) return {};
    WaitingConnection c = std::move(ready_.front());
    ready_.pop_front();
    return c;
  }

  HeadWaiter& waiter() { return *waiter_; }
  // Sends a request on a new connection (its client, returned), parks it as its handler would
  // with `state` and waits until the waiting thread holds it.
  void park_a_request(int& client, const std::shared_ptr<ParkedState>& state) {
    client = loopback_connect(port());
    send_all(client, kHead);
    WaitingConnection connection = next_ready(10s);
    ASSERT_GE(connection.fd, 0);
    connection.parked = state;
    waiter().park(std::move(connection), WaitingConnection::Clock::now() + 30s);
    for (auto end = std::chrono::steady_clock::now() + 10s;
         state.use_count() == 1 && std::chrono::steady_clock::now() < end;)
      std::this_thread::sleep_for(1ms);
    ASSERT_GT(state.use_count(), 1) << "the waiting thread never held the parked request";
  }
  // From the next connection handed over on, the waiting thread stops in handing it over until
  // release(), so that what happens meanwhile reaches it at once; true once it has stopped
  // there, within `limit`.
  void hold_next() {
    const std::lock_guard lock(mutex_);
    hold_ = true;
  }
  bool held_within(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [this] { return held_; });
  }
  void release() {
    {
      const std::lock_guard lock(mutex_);
      hold_ = false;
    }
    arrived_.notify_all();
  }
  // Stops the waiter and lets it go before the test ends.
  void finish() {
    waiter_->stop();
    thread_.join();
    waiter_.reset();
  }
  int port() const { return port_; }

 private:
  int listen_fd_ = -1;
  int port_ = 0;
  std::unique_ptr<HeadWaiter> waiter_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<WaitingConnection> ready_;
  bool hold_ = false;  // hold_next() asked for a stop
  bool held_ = false;  // the waiting thread has stopped
};

HeadWaiter::Limits long_limits() {
  HeadWaiter::Limits limits;
  limits.head = 30s;
  return limits;
}

TEST_F(WaiterFixture, AConnectionPastTheMostThatWaitIsClosedAtOnce) {
  HeadWaiter::Limits limits = long_limits();
  limits.most_connections = 2;
  start(limits);
  const int first = loopback_connect(port());
  const int second = loopback_connect(port());
  // The two first wait; the third is closed long before any head bound.
  const int third = loopback_connect(port());
  EXPECT_TRUE(closed_within(third, 10s));
  EXPECT_FALSE(closed_within(first, 200ms));
  send_all(second, kHead);
  EXPECT_EQ(next_ready(10s).bytes, kHead);
  for (const int fd : {first, second, third}) ::close(fd);
}

TEST_F(WaiterFixture, AClientThatEndsItsSideIsHandedOverOnlyWhenItSentSomething) {
  start(long_limits());
  // Nothing sent: closed, never handed over.
  const int silent = loopback_connect(port());
  ::shutdown(silent, SHUT_WR);
  EXPECT_TRUE(closed_within(silent, 10s));
  EXPECT_EQ(next_ready(200ms).fd, -1);
  // The start of a head, then the end of the client's side: that is the whole request, for a
  // serving thread to refuse.
  const int partial = loopback_connect(port());
  send_all(partial, "GET / HT");
  ::shutdown(partial, SHUT_WR);
  const WaitingConnection handed = next_ready(10s);
  EXPECT_EQ(handed.bytes, "GET / HT");
  ::close(silent);
  ::close(partial);
}

TEST_F(WaiterFixture, HeadsPastTheBytesAllHeldAreDropped) {
  HeadWaiter::Limits limits = long_limits();
  limits.most_bytes = 4096;
  start(limits);
  const int small = loopback_connect(port());
  send_all(small, "GET / HTTP/1.1\r\n");
  const int large = loopback_connect(port());
  send_all(large, "GET / HTTP/1.1\r\nX-Pad: " + std::string(5000, 'p'));
  EXPECT_TRUE(closed_within(large, 10s));
  // The one within the bound still waits, and is handed over once whole.
  send_all(small, "Host: x\r\n\r\n");
  EXPECT_EQ(next_ready(10s).bytes, kHead);
  EXPECT_EQ(next_ready(200ms).fd, -1);
  ::close(small);
  ::close(large);
}

TEST_F(WaiterFixture, AKeptAliveConnectionWaitsItsIdleTimeThenTheHeadBound) {
  start(long_limits());
  const int client = loopback_connect(port());
  send_all(client, kHead);
  WaitingConnection first = next_ready(10s);
  ASSERT_GE(first.fd, 0);
  // Given back with a short idle time: a next request that does not start in time is closed,
  // long before the head bound.
  waiter().give_back(WaitingConnection{first.fd, {}, WaitingConnection::Clock::now(), 1, nullptr},
                     300ms);
  EXPECT_TRUE(closed_within(client, 10s));
  ::close(client);

  // One whose next request starts in time has the whole head bound for the rest of it.
  const int again = loopback_connect(port());
  send_all(again, kHead);
  WaitingConnection second = next_ready(10s);
  ASSERT_GE(second.fd, 0);
  waiter().give_back(WaitingConnection{second.fd, {}, WaitingConnection::Clock::now(), 1, nullptr},
                     1s);
  send_all(again, "G");
  std::this_thread::sleep_for(2s);
  send_all(again, kHead.substr(1));
  EXPECT_EQ(next_ready(10s).bytes, kHead);
}

// A small body waits with its head, so a client that trickles it holds no serving thread
// either, and one that sent it is read at once; a larger one, or one of no length given, does
// not wait.
TEST_F(WaiterFixture, ASmallBodyWaitsWithItsHead) {
  start(long_limits());
  const std::string head = "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
  const int small = loopback_connect(port());
  send_all(small, head + "ab");
  EXPECT_EQ(next_ready(300ms).fd, -1) << "handed over before its body came";
  send_all(small, "cde");
  const WaitingConnection whole = next_ready(10s);
  EXPECT_EQ(whole.bytes, head + "abcde");
  EXPECT_TRUE(whole.body_in_hand);

  struct Case {
    const char* what;
    std::string head;
  };
  const Case cases[] = {
      {"larger",
       "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(kBodyWithHead + 1) + "\r\n\r\n"},
      {"in chunks", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"},
      {"after a 100 Continue",
       "POST / HTTP/1.1\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n"},
      {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = loopback_connect(port());
    send_all(fd, c.head);
    const WaitingConnection handed = next_ready(10s);
    EXPECT_EQ(handed.bytes, c.head);
    EXPECT_FALSE(handed.body_in_hand);
    ::close(handed.fd);
    ::close(fd);
  }
  ::close(whole.fd);
  ::close(small);
}

// A parked request whose client leaves lets go of its state at once (the place it holds, for
// a long poll), and the state, still held elsewhere, no longer reaches the waiter: woken then,
// or after the waiter is gone, it serves nothing and touches nothing.
TEST_F(WaiterFixture, AParkedRequestWhoseClientLeftLetsGoOfItsState) {
  start(long_limits());
  int client = -1;
  const auto state = std::make_shared<ParkedState>();
  park_a_request(client, state);
  if (HasFatalFailure()) return;
  const auto held_by_waiter = [&] { return state.use_count() > 1; };
  ::close(client);
  for (auto end = std::chrono::steady_clock::now() + 10s;
       held_by_waiter() && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(held_by_waiter()) << "the state was kept after its client left";
  state->wake();
  EXPECT_EQ(next_ready(300ms).fd, -1) << "a request whose client left was served again";
  finish();
  state->wake();
}

// A wake already on its way to a parked request whose client has just left finds the request
// gone, even when it reaches the waiting thread after the close: it serves nothing, and the
// waiting thread goes on serving.
TEST_F(WaiterFixture, AWakeThatArrivesAfterItsClientLeftServesNothing) {
  start(long_limits());
  int client = -1;
  const auto state = std::make_shared<ParkedState>();
  park_a_request(client, state);
  if (HasFatalFailure()) return;
  // The waiting thread stops while handing over another request; meanwhile the client leaves,
  // then the wake comes, so that the next round sees the close first and the wake after it.
  hold_next();
  const int other = loopback_connect(port());
  send_all(other, kHead);
  ASSERT_TRUE(held_within(10s));
  ::close(client);
  std::this_thread::sleep_for(50ms);
  state->wake();
  release();
  const WaitingConnection handed = next_ready(10s);
  EXPECT_GE(handed.fd, 0);
  EXPECT_EQ(next_ready(300ms).fd, -1) << "a request whose client left was served again";
  const int last = loopback_connect(port());
  send_all(last, kHead);
  const WaitingConnection served = next_ready(10s);
  EXPECT_GE(served.fd, 0) << "the waiting thread no longer serves";
  for (const int fd : {handed.fd, served.fd, other, last})
    if (fd >= 0) ::close(fd);
}

TEST_F(WaiterFixture, ARefusedConnectionIsDrainedOnTheWaitingThreadThenClosed) {
  start(long_limits());
  const int client = loopback_connect(port());
  send_all(client, kHead);
  WaitingConnection refused = next_ready(10s);
  ASSERT_GE(refused.fd, 0);
  const std::string answer = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n";
  ASSERT_EQ(::send(refused.fd, answer.data(), answer.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(answer.size()));
  // The serving thread hands it on and is free at once, while the client keeps sending.
  const auto before = std::chrono::steady_clock::now();
  waiter().drain_and_close(refused.fd, 30s, 64 << 10);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  // Its answer arrives whole, and its sending side ends.
  char buffer[256] = {};
  ASSERT_EQ(::recv(client, buffer, sizeof buffer, 0), static_cast<ssize_t>(answer.size()));
  EXPECT_EQ(std::string(buffer, answer.size()), answer);
  EXPECT_TRUE(closed_within(client, 10s));
  // What the client still sends is dropped up to the bytes allowed; then the connection is
  // closed (reset), long before the 30 s the drain may last.
  const std::string more(16 << 10, 'b');
  bool reset = false;
  for (auto end = std::chrono::steady_clock::now() + 10s;
       !reset && std::chrono::steady_clock::now() < end;) {
    reset = ::send(client, more.data(), more.size(), MSG_NOSIGNAL) < 0;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(reset);
  ::close(client);
}

}  // namespace
}  // namespace brindo::net
