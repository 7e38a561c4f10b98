/*
 * Tests the curl transport against a loopback server that offers one known body with a
 * Content-Length or in chunks, and a request it holds open. Covered are streaming into a sink, the
 * cap on the reply's size, the https-only option and stopping from another thread. The handlers
 * run on the server's threads and share counters and flags with the test, through a mutex or an
 * atomic. A held request must be released before the server goes down.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>

#include "net/http_transport.h"
#include "support/background_listener.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

constexpr std::size_t kBodySize = 1 << 20;

// A loopback server with a body of a known length, sent with a Content-Length or in chunks.
class HttpClient : public ::testing::Test {
 protected:
  void SetUp() override {
    body_.resize(kBodySize);
    // The alphabet repeats every 26 bytes, and 16384 is not a multiple of 26, so a lost chunk in
    // the middle shifts the pattern and shows in a comparison.
    for (std::size_t i = 0; i < body_.size(); ++i) body_[i] = static_cast<char>('a' + i % 26);
    server_.server.Get("/sized", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits_;
      std::lock_guard lock(mutex_);
      agent_ = req.get_header_value("User-Agent");
      res.set_content(body_, "application/octet-stream");
    });
    server_.server.Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      // Sends no Content-Length, so the client learns the size only by reading. The body goes out
      // in 64 chunks of 16384 bytes, and the call at its end reports that it is done.
      res.set_chunked_content_provider(
          "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= body_.size()) {
              sink.done();
              return true;
            }
            return sink.write(body_.data() + offset,
                              std::min<std::size_t>(16384, body_.size() - offset));
          });
    });
    // Holds the request until the test lets it go.
    server_.server.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // Counted before the wait, so that the test can tell that the request has reached the
      // server.
      ++held_;
      changed_.notify_all();
      changed_.wait(lock, [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    ASSERT_TRUE(server_.start());
  }
  // A held request goes before the server, which waits for its handlers.
  void TearDown() override {
    // Runs after a failed assertion too, so a held handler is let go in that case as well.
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // False when no request was held within the bound.
  bool wait_for_held(std::chrono::seconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [this] { return held_ > 0; });
  }
  std::string url(const std::string& path) const { return server_.url(path); }

  std::string agent() {
    std::lock_guard lock(mutex_);
    return agent_;
  }

  std::string body_;
  std::atomic<int> hits_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  int held_ = 0;
  bool released_ = false;
  std::string agent_;
  testing::LoopbackHttpServer server_;  // last: stops before the rest goes
};

TEST_F(HttpClient, ABodySinkTakesTheReplyAsItArrivesAndMayStopIt) {
  auto http = make_curl_transport(HttpClientOptions{.user_agent = "Brindo/9.9.9"});
  for (const char* path : {"/sized", "/chunked"}) {
    std::string taken;
    auto reply = ASSERT_VALUE(http->send(
        HttpRequest{.method = "GET", .url = url(path), .body_sink = [&](std::string_view piece) {
                      taken.append(piece);
                      return true;
                    }}));
    EXPECT_EQ(reply.status, 200) << path;
    // With a sink the body goes there alone and is not also collected in the reply.
    EXPECT_TRUE(reply.body.empty()) << path;
    EXPECT_EQ(taken, body_) << path;
  }
  EXPECT_EQ(agent(), "Brindo/9.9.9");

  // A sink that refuses ends the transfer; the reply still comes back, without an error.
  std::size_t pieces = 0;
  auto stopped = ASSERT_VALUE(http->send(
      HttpRequest{.method = "GET", .url = url("/sized"), .body_sink = [&](std::string_view) {
                    ++pieces;
                    return false;
                  }}));
  EXPECT_EQ(stopped.status, 200);
  // One call shows that the sink is not asked again after it has refused.
  EXPECT_EQ(pieces, 1u);
}

TEST_F(HttpClient, AReplyOverTheCapIsRefusedWithItsMessage) {
  // One byte below the body's size, so the smallest possible excess is already refused.
  const HttpClientOptions capped{.max_reply_bytes = kBodySize - 1,
                                 .too_large_message = "too large for this caller"};
  // The first reply announces its size in a header; the second can be refused only by counting
  // what arrives. Both must give the same error.
  for (const char* path : {"/sized", "/chunked"}) {
    auto http = make_curl_transport(capped);
    auto reply = http->send(HttpRequest{.method = "GET", .url = url(path)});
    ASSERT_FALSE(reply) << path;
    EXPECT_EQ(reply.error().message(), "too large for this caller") << path;
    EXPECT_EQ(reply.error().kind(), ErrorKind::kNetwork) << path;
  }
  // Exactly at the cap passes.
  auto http = make_curl_transport(HttpClientOptions{.max_reply_bytes = kBodySize});
  auto whole = ASSERT_VALUE(http->send(HttpRequest{.method = "GET", .url = url("/chunked")}));
  EXPECT_EQ(whole.body.size(), kBodySize);
}

TEST_F(HttpClient, HttpsOnlyRefusesPlainHttpBeforeAnyRequest) {
  auto http = make_curl_transport(HttpClientOptions{.https_only = true});
  auto reply = http->send(HttpRequest{.method = "GET", .url = url("/sized")});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind(), ErrorKind::kNetwork);
  // The count stays at zero because the scheme is refused before the server sees anything.
  EXPECT_EQ(hits_, 0);
}

TEST_F(HttpClient, TheStopEndsATransferInFlightAndRefusesLaterOnes) {
  std::stop_source stop;
  auto http = make_curl_transport(HttpClientOptions{.stop = stop.get_token()});
  // send blocks until the transfer ends, so it runs on another thread while this one asks for the
  // stop.
  auto held = std::async(std::launch::async, [&] {
    return http->send(HttpRequest{.method = "GET", .url = url("/held")});
  });
  // Without this wait the stop could come before the request is sent, and the test would not cover
  // a transfer in flight.
  ASSERT_TRUE(wait_for_held(std::chrono::seconds(60)));
  stop.request_stop();
  // The server still holds the request: only the stop can end it.
  ASSERT_EQ(held.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  auto reply = held.get();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().kind(), ErrorKind::kStopped);
  EXPECT_EQ(reply.error().message(), kTransferStoppedMessage);

  // The held request is not among the hits, so the count is compared with its value before the
  // later call: unchanged means that nothing reached the server.
  const int hits = hits_;
  auto later = http->send(HttpRequest{.method = "GET", .url = url("/sized")});
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().kind(), ErrorKind::kStopped);
  EXPECT_EQ(hits_, hits);
}

}  // namespace
}  // namespace brindo
