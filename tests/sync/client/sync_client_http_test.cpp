#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "support/background_listener.h"
#include "support/result_asserts.h"
#include "support/sync_test_keys.h"
#include "sync/share_requests.h"
#include "sync/sync_client.h"

namespace brindo {
namespace {

using testing::counting_key;

// The sync client over real HTTP: a loopback server on an ephemeral port, answering a few sync
// paths.
class SyncClientOverHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    http_.server.Post("/v1/push", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      seen_ = req;
      res.set_content(R"({"seq":7})", "application/json");
    });
    http_.server.Get("/v1/pull", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content(R"({"error":"no such account"})", "application/json");
    });
    http_.server.Get("/v1/wait", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      res.set_content(R"({"changed":true})", "application/json");
    });
    http_.server.Post("/v1/share/peek", [](const httplib::Request& req, httplib::Response& res) {
      if (req.has_header("Authorization")) {
        res.status = 500;
        return;
      }
      res.set_content(R"({"wrapped":"aGk=","used":false,"expired":true})", "application/json");
    });
    ASSERT_TRUE(http_.start());
  }
  std::string base() const { return http_.url(); }

  std::mutex mutex_;
  httplib::Request seen_;
  // Last: stopped before what its handlers use goes.
  testing::LoopbackHttpServer http_;
};

TEST_F(SyncClientOverHttp, PushesRawBytesWithOnlyTheSystemsHeaders) {
  SyncClient client = sync_client(base(), counting_key(), "dev00001");
  Bytes sealed(3 << 20);
  for (std::size_t i = 0; i < sealed.size(); ++i) sealed[i] = static_cast<std::uint8_t>(i * 31);
  auto seq = ASSERT_VALUE(push_account(client, sealed));
  EXPECT_EQ(seq, 7);

  std::lock_guard lock(mutex_);
  EXPECT_EQ(seen_.body.size(), sealed.size());
  EXPECT_TRUE(std::equal(sealed.begin(), sealed.end(), seen_.body.begin(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
  EXPECT_EQ(seen_.get_header_value("X-Account"), "9d3bb573dd279e429b3c5aed87d51b8f");
  EXPECT_EQ(seen_.get_header_value("X-Device"), "dev00001");
  EXPECT_EQ(seen_.get_header_value("Authorization"),
            "Bearer 24cc5e07420de28fa8ac6aa1c242b282e36bbdf8817fe6888ade0b0b5797312e");
  EXPECT_EQ(seen_.get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_FALSE(seen_.has_header("User-Agent"));
  EXPECT_FALSE(seen_.has_header("Expect"));
  EXPECT_FALSE(seen_.has_header("X-Kind"));
}

TEST_F(SyncClientOverHttp, StatusesAndPeek) {
  auto probe =
      ASSERT_VALUE(check_sync_code(base() + "/", format_sync_code(counting_key()), "dev00001"));
  EXPECT_FALSE(probe);

  SyncClient client = sync_client(base(), counting_key(), "dev00001");
  auto pulled = pull_account(client, 0);
  ASSERT_FALSE(pulled);
  EXPECT_EQ(pulled.error().full(),
            "No device has turned sync on with this code yet. Check the code, or open Brindo on "
            "the device that made it and let it sync first.");

  auto peek = ASSERT_VALUE(peek_invite_request(base(), "tok-123"));
  EXPECT_EQ(peek.wrapped, (Bytes{'h', 'i'}));
  EXPECT_TRUE(peek.expired);
}

TEST_F(SyncClientOverHttp, TheDeadlineCoversTheWholeExchange) {
  SyncClient client = sync_client(base(), counting_key(), "dev00001",
                                  make_curl_transport(std::chrono::milliseconds(800)));
  auto changed = wait_for_changes(client, 0, {});
  ASSERT_FALSE(changed);
  EXPECT_TRUE(changed.error().full().starts_with("Cannot reach the sync server ("))
      << changed.error().full();
}

TEST(SyncClientWithoutServer, RefusedConnectionIsATransportFailure) {
  // Bind a port without listening, so that connecting to it is refused.
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const int port = ntohs(addr.sin_port);
  SyncClient client = sync_client("http://127.0.0.1:" + std::to_string(port), counting_key(), "d");
  auto pulled = pull_account(client, 0);
  ASSERT_FALSE(pulled);
  EXPECT_TRUE(pulled.error().full().starts_with("Cannot reach the sync server ("))
      << pulled.error().full();
  ::close(sock);

  SyncClient malformed = sync_client("https://", counting_key(), "d");
  auto bad = pull_account(malformed, 0);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().full().starts_with("Cannot reach the sync server ("))
      << bad.error().full();
}

}  // namespace
}  // namespace brindo
