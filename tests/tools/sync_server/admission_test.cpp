// A body is read only once the head's credentials hold: a refused request is answered without
// it, and large refused bodies cost the server nothing.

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

class AdmissionTest : public ServerTest {};

TEST_F(AdmissionTest, ABodyIsReadOnlyOnceTheHeadShowsWhoSendsIt) {
  const Account owner = account(1);
  const Account stranger = account(2);
  register_account(owner);
  register_account(stranger);
  const std::string space = create_space(owner, 1);
  Account wrong_token = owner;
  wrong_token.token = account(3).token;
  // Each head announces a body within the call's limit (63 MiB for a push, 200 KB for a share
  // call) and none of it is sent: the answer comes all the same.
  const std::string body_coming = "Content-Length: 66060288\r\n";
  const std::string share_body_coming = "Content-Length: 200000\r\n";
  struct Case {
    const char* what;
    std::string head;
    const char* status_line;
  } cases[] = {
      {"no credentials", "POST /v1/push HTTP/1.1\r\nConnection: close\r\n" + body_coming + "\r\n",
       "HTTP/1.1 401 Unauthorized"},
      {"another account's token", head_of("POST /v1/push", wrong_token, body_coming),
       "HTTP/1.1 401 Unauthorized"},
      {"a space of others", head_of("POST /v1/push?space=" + space, stranger, body_coming),
       "HTTP/1.1 403 Forbidden"},
      {"a space, from an account never seen",
       head_of("POST /v1/push?space=" + space, account(4), body_coming), "HTTP/1.1 404 Not Found"},
      {"a share call, from an account never seen",
       head_of("POST /v1/share/create", account(4), share_body_coming), "HTTP/1.1 404 Not Found"},
      {"a share call with another account's token",
       head_of("POST /v1/share/leave", wrong_token, share_body_coming),
       "HTTP/1.1 401 Unauthorized"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(status_line(loopback_exchange(server().port(), c.head)), c.status_line) << c.what;
  }
  // A first push to an account's own log still registers it.
  EXPECT_EQ(status(push(account(5), "[]")), 200);
}

TEST(AdmissionProcessTest, LargeAnonymousPushesLeaveTheServersMemoryAsItWas) {
  brindo::testing::TempDir dir;
  ServerProcess server({"--listen", "127.0.0.1:0", "--db", (dir / "sync.db").string()});
  const std::string port_text = server.first_line();
  ASSERT_FALSE(port_text.empty());
  const int port = std::stoi(port_text);
  const std::string pull = "GET /v1/pull?after=0 HTTP/1.1\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(status_line(loopback_exchange(port, pull)), "HTTP/1.1 401 Unauthorized");

  // Each body was read whole before it was refused: eight at once took the server's peak by
  // about 450 MB. Now each costs what is drained after the answer, at most 1 MiB.
  const std::string body(63 << 20, 'b');
  const std::string anonymous =
      "POST /v1/push HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nX-Device: dev1\r\n\r\n" + body;
  const std::size_t before = brindo::testing::peak_resident_bytes(server.pid());
  brindo::testing::loopback_exchanges(port, anonymous, 8, 8);
  const std::size_t after = brindo::testing::peak_resident_bytes(server.pid());
  EXPECT_LT(after, before + (48u << 20))
      << "peak before " << (before >> 20) << " MiB, after " << (after >> 20) << " MiB";
  EXPECT_EQ(status_line(loopback_exchange(port, pull)), "HTTP/1.1 401 Unauthorized");
}

}  // namespace
}  // namespace brindo::sync_server::testing
