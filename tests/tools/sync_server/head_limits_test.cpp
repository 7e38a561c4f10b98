// A request's line and headers are bounded as they come: a line that never ends is refused once
// it is too long, and a server flooded with long lines keeps none of them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "server_fixture.h"
#include "server_process.h"
#include "support/loopback_client.h"
#include "support/process_memory.h"

namespace brindo::sync_server::testing {
namespace {

using brindo::testing::loopback_exchange;

class HeadLimitsTest : public ServerTest {};

TEST_F(HeadLimitsTest, AHeadPastItsBoundsIsRefusedBeforeItEnds) {
  // Only the bounds can end these requests: the head may take half a minute to come.
  options().head_deadline = std::chrono::seconds(30);
  options().request_deadline = std::chrono::seconds(30);
  restart();
  const Account a = account(1);
  register_account(a);
  const int port = server().port();
  std::string many_headers = "GET /v1/pull?after=0 HTTP/1.1\r\n";
  while (many_headers.size() < 80 * 1024)
    many_headers += "X-Pad: " + std::string(100, 'p') + "\r\n";
  struct Case {
    const char* what;
    std::string start;  // sent, and then nothing more
    const char* status_line;
  } cases[] = {
      {"a request line", "GET /v1/pull?after=0&pad=" + std::string(70'000, 'p'),
       "HTTP/1.1 414 URI Too Long"},
      {"a header line", "GET /v1/pull?after=0 HTTP/1.1\r\nX-Pad: " + std::string(20'000, 'p'),
       "HTTP/1.1 400 Bad Request"},
      {"many headers", many_headers, "HTTP/1.1 400 Bad Request"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(status_line(loopback_exchange(port, c.start)), c.status_line) << c.what;
  }
  EXPECT_THAT(loopback_exchange(port, cases[0].start),
              ::testing::EndsWith(R"({"error":"request line too long"})"));

  // Lines up to the library's own bound, and a head of several of them, are read as ever.
  std::string long_but_fine = "GET /v1/pull?after=0 HTTP/1.1\r\nX-Account: " + a.id +
                              "\r\nX-Device: " + a.device + "\r\nAuthorization: Bearer " + a.token +
                              "\r\nConnection: close\r\n";
  for (int i = 0; i < 7; ++i) long_but_fine += "X-Pad: " + std::string(8000, 'p') + "\r\n";
  EXPECT_EQ(status_line(loopback_exchange(port, long_but_fine + "\r\n")), "HTTP/1.1 200 OK");
  // A request line past the library's bound but within the head's is read whole, its query
  // values after the long one included.
  const std::string account_headers = "X-Account: " + a.id + "\r\nX-Device: " + a.device +
                                      "\r\nAuthorization: Bearer " + a.token +
                                      "\r\nConnection: close\r\n\r\n";
  EXPECT_EQ(status_line(loopback_exchange(port, "GET /v1/pull?pad=" + std::string(60'000, 'p') +
                                                    "&after=0 HTTP/1.1\r\n" + account_headers)),
            "HTTP/1.1 200 OK");
  EXPECT_THAT(loopback_exchange(port, "GET /v1/pull?pad=" + std::string(60'000, 'p') +
                                          "&after=x HTTP/1.1\r\n" + account_headers),
              ::testing::EndsWith(R"({"error":"\"after\" must be a whole number"})"));
}

TEST(HeadLimitsProcessTest, LongHeaderLinesLeaveTheServersMemoryAsItWas) {
  brindo::testing::TempDir dir;
  ServerProcess server({"--listen", "127.0.0.1:0", "--db", (dir / "sync.db").string()});
  const std::string port_text = server.first_line();
  ASSERT_FALSE(port_text.empty());
  const int port = std::stoi(port_text);
  const std::string pull = "GET /v1/pull?after=0 HTTP/1.1\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(status_line(loopback_exchange(port, pull)), "HTTP/1.1 401 Unauthorized");

  // Each line alone took about 25 MB of a serving thread, kept after the answer: sixteen took
  // hundreds of MB. Under AddressSanitizer the freed lines stay mapped in its quarantine (up to
  // 256 MB), so a kept line shows there as well; what the server now takes per request is a few
  // KiB, far below the bound however the allocator rounds it.
  const std::string flood =
      "GET /v1/pull?after=0 HTTP/1.1\r\nX-Long: " + std::string(10 << 20, 'a') + "\r\n\r\n";
  const std::size_t before = brindo::testing::resident_bytes(server.pid());
  brindo::testing::loopback_exchanges(port, flood, 16, 8);
  const std::size_t after = brindo::testing::resident_bytes(server.pid());
  EXPECT_LT(after, before + (48u << 20))
      << "before " << (before >> 20) << " MiB, after " << (after >> 20) << " MiB";
  EXPECT_EQ(status_line(loopback_exchange(port, pull)), "HTTP/1.1 401 Unauthorized");
}

}  // namespace
}  // namespace brindo::sync_server::testing
