// The deadline server with one serving thread: a client that stops reading its answer, one that
// keeps sending after a refusal, and one that trickles its body each give that thread back, so
// that the next client is answered.

#include "net/deadline_server.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_client.h"
#include "support/trickling_client.h"

namespace brindo::net {
namespace {

using namespace std::chrono_literals;
using brindo::testing::loopback_exchange;

class DeadlineServerTest : public ::testing::Test {
 protected:
  void start(RequestBudget budget) {
    server_ = std::make_unique<DeadlineServer>(budget);
    server_->new_task_queue = [] { return new httplib::ThreadPool(1); };
    server_->set_write_timeout(1, 0);
    server_->Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(32 << 20, 'x'), "text/plain");
    });
    server_->Get("/medium", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(3 << 20, 'm'), "text/plain");
    });
    server_->Get("/small", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("fine", "text/plain");
    });
    server_->Post("/refused", [](const httplib::Request&, httplib::Response& res,
                                 const httplib::ContentReader&) {
      DeadlineServer::close_after_answer();
      res.status = 401;
    });
    server_->Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      // Two holds of one request, as a pre-routing check and the handler each may take.
      DeadlineServer::when_answered([this] { ++let_go_; });
      DeadlineServer::when_answered([this] { ++let_go_; });
      res.set_content("held", "text/plain");
    });
    server_->Post("/read", [](const httplib::Request&, httplib::Response& res,
                              const httplib::ContentReader& reader) {
      std::size_t bytes = 0;
      const bool whole = reader([&](const char*, std::size_t size) {
        bytes += size;
        return true;
      });
      res.status = whole ? 200 : 400;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_->serve(); });
  }

  void TearDown() override {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
  }

  // The status line of a small request on a connection of its own (read for up to 10 s).
  std::string small_status() {
    const std::string answer =
        loopback_exchange(port_, "GET /small HTTP/1.1\r\nConnection: close\r\n\r\n");
    return answer.substr(0, answer.find("\r\n"));
  }

  int port() const { return port_; }

  std::atomic<int> let_go_ = 0;

 private:
  std::unique_ptr<DeadlineServer> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(DeadlineServerTest, AClientThatDoesNotReadItsAnswerIsCutOff) {
  // A long reply budget: only the wait for room (1 s a write) may end it.
  start(RequestBudget{10s, 60s, 600s, {}, {}, 0s});
  const int reader = brindo::testing::loopback_connect(port(), 4096);
  const std::string request = "GET /big HTTP/1.1\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(reader, request.data(), request.size(), 0),
            static_cast<ssize_t>(request.size()));
  // The one thread was sending 32 MiB to a client that reads none of it; it is free again.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(small_status(), "HTTP/1.1 200 OK");
  ::close(reader);
}

TEST_F(DeadlineServerTest, AnAnswerReadTooSlowlyIsCutOffAtItsBudget) {
  start(RequestBudget{10s, 60s, 2s, {}, {}, 0s});
  const int reader = brindo::testing::loopback_connect(port(), 4096);
  const std::string request = "GET /big HTTP/1.1\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(reader, request.data(), request.size(), 0),
            static_cast<ssize_t>(request.size()));
  // A few KiB every 100 ms: room comes well within a write's wait, and the whole answer would
  // take many minutes.
  std::atomic<bool> done = false;
  std::thread slow([&] {
    char buffer[4096];
    while (!done && ::recv(reader, buffer, sizeof buffer, 0) > 0)
      std::this_thread::sleep_for(100ms);
  });
  // The one thread is free again once the answer's budget has run out.
  EXPECT_EQ(small_status(), "HTTP/1.1 200 OK");
  done = true;
  ::shutdown(reader, SHUT_RDWR);
  slow.join();
  ::close(reader);
}

// A client behind a slow link takes its answer steadily, but the kernel reports room only once
// much of its buffer is free, which takes longer than one write's wait: it is waited for as
// long as it keeps taking bytes, and gets the answer whole.
TEST_F(DeadlineServerTest, AnAnswerTakenSlowlyButSteadilyIsSentWhole) {
  start(RequestBudget{10s, 60s, 0s, {}, Pace{4096, 1s}, 10s});
  const int reader = brindo::testing::loopback_connect(port(), 4096);
  const std::string request = "GET /medium HTTP/1.1\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(reader, request.data(), request.size(), 0),
            static_cast<ssize_t>(request.size()));
  // About 512 KiB a second: the 3 MiB take several times the write's wait of a second.
  std::size_t got = 0;
  char buffer[8192];
  for (ssize_t n; (n = ::recv(reader, buffer, sizeof buffer, 0)) > 0;) {
    got += static_cast<std::size_t>(n);
    std::this_thread::sleep_for(15ms);
  }
  ::close(reader);
  EXPECT_GT(got, std::size_t{3} << 20) << "the answer was cut off";
}

TEST_F(DeadlineServerTest, RefusedClientsThatKeepSendingHoldNoServingThread) {
  start(RequestBudget{10s, 60s, 60s, {}, {}, 0s});
  // Each was answered 401 and would have been drained for 2 s on the one thread: twenty took
  // 40 s before the next request.
  std::vector<std::unique_ptr<brindo::testing::TricklingClient>> refused;
  for (int i = 0; i < 20; ++i)
    refused.push_back(std::make_unique<brindo::testing::TricklingClient>(
        port(), "POST /refused HTTP/1.1\r\nContent-Length: 100000\r\n\r\nb", 100ms));
  EXPECT_EQ(small_status(), "HTTP/1.1 200 OK");
}

TEST_F(DeadlineServerTest, ABodyBelowThePaceIsCutOff) {
  start(RequestBudget{10s, 600s, 60s, Pace{1024, 500ms}, {}, 0s});
  brindo::testing::TricklingClient slow(
      port(), "POST /read HTTP/1.1\r\nContent-Length: 100000\r\n\r\nb", 200ms);
  EXPECT_TRUE(slow.wait_until_cut(30s));
  EXPECT_EQ(small_status(), "HTTP/1.1 200 OK");
  // A body that keeps the pace is read whole.
  const std::string body(200 << 10, 'b');
  const std::string answer =
      loopback_exchange(port(), "POST /read HTTP/1.1\r\nConnection: close\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
}

// A client that sends its whole request before it reads, as most do (libcurl among them),
// and gives up when sending fails, still gets the refusal: what it sends after the refusal is
// read and dropped before the close, which would otherwise reset the connection under it.
TEST_F(DeadlineServerTest, ARefusedClientGetsItsAnswerWhileItStillSends) {
  start(RequestBudget{10s, 60s, 60s, {}, {}, 0s});
  const std::string body(960 << 10, 'b');
  const std::string request =
      "POST /refused HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
      body;
  for (int i = 0; i < 3; ++i) {
    const int fd = brindo::testing::loopback_connect(port());
    // A small send buffer: the body waits in the client's hands, not the kernel's.
    const int send_buffer = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string_view left = request;
    while (!left.empty()) {
      const ssize_t n = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      left.remove_prefix(static_cast<std::size_t>(n));
    }
    EXPECT_TRUE(left.empty()) << "sending failed with " << left.size() << " bytes left";
    char answer[64] = {};
    EXPECT_GT(::recv(fd, answer, sizeof answer - 1, 0), 0);
    EXPECT_TRUE(std::string_view(answer).starts_with("HTTP/1.1 401")) << answer;
    ::close(fd);
  }
}

// Every hold taken for one request is let go after its answer, none replaced by another.
TEST_F(DeadlineServerTest, EveryHoldOfARequestIsLetGo) {
  start(RequestBudget{10s, 60s, 60s, {}, {}, 0s});
  const std::string answer =
      loopback_exchange(port(), "GET /held HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
  for (auto end = std::chrono::steady_clock::now() + 10s;
       let_go_ < 2 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(let_go_, 2);
}

// Whoever starts a server learns when it answers at once: the wait ends only once its serving
// threads are up, however slowly they start, or once serve() has ended without them.
TEST(DeadlineServerStartTest, TheWaitForServingEndsOnceTheThreadsAreUpOrServeHasEnded) {
  DeadlineServer server{RequestBudget{}};
  std::atomic<bool> threads_up = false;
  server.new_task_queue = [&threads_up] {
    std::this_thread::sleep_for(300ms);  // as 64 threads take under a sanitizer on a busy machine
    threads_up = true;
    return new httplib::ThreadPool(1);
  };
  ASSERT_GT(server.bind_to_any_port("127.0.0.1"), 0);
  std::thread serving([&server] { server.serve(); });
  server.wait_until_serving();
  EXPECT_TRUE(threads_up);
  server.stop();
  serving.join();

  DeadlineServer never_bound{RequestBudget{}};
  std::thread failing([&never_bound] { EXPECT_FALSE(never_bound.serve()); });
  never_bound.wait_until_serving();
  failing.join();
}

}  // namespace
}  // namespace brindo::net
