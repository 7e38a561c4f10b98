// Large blobs move between the socket and their files in pieces: a push writes its blob to the
// disk as it arrives, a pull sends it as it reads it. So a large push or a pull whose client
// stalls holds up no other call, and neither holds the blob in memory.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.h"
#include "server_process.h"
#include "support/loopback_client.h"
#include "support/paced_link.h"
#include "support/process_memory.h"
#include "sync_server/blob_files.h"

namespace brindo::sync_server::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using brindo::testing::loopback_connect;

// Bytes that differ along the whole blob.
std::string large_blob(std::size_t size, char first) {
  std::string blob(size, '\0');
  for (std::size_t i = 0; i < size; ++i) blob[i] = static_cast<char>(first + i * 7);
  return blob;
}

void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ASSERT_GT(n, 0) << "the server closed the connection";
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Waits up to 20 s for bytes to read on `fd`.
bool wait_readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 20000) == 1;
}

// The body of a raw HTTP answer.
std::string body_of(const std::string& answer) {
  const std::size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

class StreamingTest : public ServerTest {
 protected:
  fs::path folder() const { return dir_ / "sync.db-blobs"; }

  // The size of the largest hidden file in the blobs folder: a blob being written.
  std::uintmax_t partial_bytes() const {
    std::uintmax_t largest = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename().string().starts_with("."))
        largest = std::max(largest, fs::file_size(it->path(), ec));
    return largest;
  }
  // Waits up to 20 s until a blob being written holds at least `bytes`.
  void wait_for_partial(std::uintmax_t bytes) const {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (partial_bytes() < bytes) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << "no blob file of " << bytes << " bytes being written";
      std::this_thread::sleep_for(5ms);
    }
  }
  std::vector<std::string> named_files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder()))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST_F(StreamingTest, ALargePushGoesToTheDiskAsItArrivesAndHoldsUpNoOtherCall) {
  const Account pusher = account(1);
  const Account other = account(2);
  register_account(pusher);
  register_account(other);
  const std::string blob = large_blob(std::size_t{3} << 20, 'p');
  const int fd = loopback_connect(server().port());
  send_all(fd, head_of("POST /v1/push", pusher,
                       "Content-Length: " + std::to_string(blob.size()) + "\r\n") +
                   blob.substr(0, std::size_t{2} << 20));
  // Two thirds of the body have come, and they are in the blob's file already.
  wait_for_partial(std::size_t{3} << 19);

  // Meanwhile other calls are answered, a new account's registration among them.
  EXPECT_EQ(status(push(other, "batch")), 200);
  EXPECT_EQ(items(body(pull(other, 0))), (Items{{1, "[]"}, {2, "batch"}}));
  EXPECT_EQ(status(push(account(3), "[]")), 200);
  EXPECT_EQ(items(body(pull(pusher, 0))), (Items{{1, "[]"}}));

  send_all(fd, blob.substr(std::size_t{2} << 20));
  const std::string answer = brindo::testing::read_until_closed(fd);
  ::close(fd);
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
  EXPECT_EQ(body_of(answer), R"({"seq":2})");
  EXPECT_TRUE(items(body(pull(pusher, 1))) == (Items{{2, blob}})) << "the blob as pushed";
  EXPECT_EQ(named_files().size(), 1U) << "the blob's file, and no other";
}

TEST_F(StreamingTest, APullWhoseClientStallsHoldsUpNoOtherCall) {
  const Account a = account(1);
  const Account other = account(2);
  register_account(a);
  register_account(other);
  // Its page is far more than the sockets' buffers hold: the page's writer waits for the
  // client in the middle of the blob.
  const std::string blob = large_blob(std::size_t{12} << 20, 's');
  ASSERT_EQ(status(push(a, blob)), 200);
  const int fd = loopback_connect(server().port(), 4096);
  send_all(fd, head_of("GET /v1/pull?after=1", a));
  ASSERT_TRUE(wait_readable(fd)) << "the page never started";

  EXPECT_EQ(status(push(other, "batch")), 200);
  EXPECT_EQ(items(body(pull(other, 0))), (Items{{1, "[]"}, {2, "batch"}}));
  EXPECT_EQ(status(push(a, "[]")), 200);
  EXPECT_EQ(status(share(other, "create", Json{{"space", space_id(1)}})), 200);

  const std::string answer = brindo::testing::read_until_closed(fd);
  ::close(fd);
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK");
  const auto page = parse_json(body_of(answer));
  ASSERT_TRUE(page) << answer.size() << " bytes of answer";
  EXPECT_TRUE(items(*page) == (Items{{2, blob}})) << "the blob as pushed";
}

// Past its grace an answer must keep a least pace, so a client that reads too slowly is cut off
// and gives its thread back, however much the page still holds.
TEST_F(StreamingTest, AnAnswerItsClientReadsBelowThePaceIsCutOff) {
  options().body_bytes_per_second = std::size_t{4} << 20;
  options().body_grace = 1s;
  restart();
  const Account a = account(1);
  register_account(a);
  const std::string blob = large_blob(std::size_t{24} << 20, 'r');
  ASSERT_EQ(status(push(a, blob)), 200);
  const int fd = loopback_connect(server().port(), 65536);
  send_all(fd, head_of("GET /v1/pull?after=1", a));
  // About 1 MiB a second: each write finds room soon, but the page falls behind the pace. What
  // the server had written before it cut the answer off still comes, then the end.
  std::size_t got = 0;
  std::vector<char> buffer(16384);
  for (auto end = std::chrono::steady_clock::now() + 120s;
       std::chrono::steady_clock::now() < end && wait_readable(fd);) {
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    std::this_thread::sleep_for(15ms);
  }
  ::close(fd);
  EXPECT_LT(got, static_cast<std::size_t>(base64_size(static_cast<std::int64_t>(blob.size()))))
      << "the whole page was sent";
}

// A push and a pull over a slow link that keeps moving go through whole, however long they
// take: nothing bounds a request's whole time, only its pace (scaled down here: the server's
// grace and the client's patience are seconds, the link 1 MiB/s).
TEST_F(StreamingTest, ALargeBlobCrossesASlowLinkThatKeepsMovingBothWays) {
  options().body_grace = 1s;
  options().head_deadline = 1s;
  restart();
  const Account a = account(1);
  register_account(a);
  const std::string blob = large_blob(std::size_t{3} << 20, 'w');
  brindo::testing::PacedLink link(server().port(), std::size_t{1} << 20);
  httplib::Client slow("127.0.0.1", link.port());
  slow.set_read_timeout(60s);
  slow.set_write_timeout(60s);
  const auto started = std::chrono::steady_clock::now();
  auto h = headers(a);
  h.emplace("X-Kind", "file");
  const auto pushed = slow.Post("/v1/push", h, blob, "application/octet-stream");
  EXPECT_EQ(status(pushed), 200);
  const auto pulled = slow.Get("/v1/pull?after=1", headers(a));
  ASSERT_EQ(status(pulled), 200);
  EXPECT_GT(std::chrono::steady_clock::now() - started, 5s) << "the link was not slow";
  const auto page = parse_json(pulled->body);
  ASSERT_TRUE(page);
  EXPECT_TRUE(items(*page) == (Items{{2, blob}})) << "the blob as pushed";
}

TEST(StreamingProcessTest, LargeBlobsPushedAndPulledSlowlyCostTheServerPiecesNotBlobs) {
  brindo::testing::TempDir dir;
  ServerProcess server({"--listen", "127.0.0.1:0", "--db", (dir / "sync.db").string()});
  const std::string port_text = server.first_line();
  ASSERT_FALSE(port_text.empty());
  const int port = std::stoi(port_text);
  const Account a = account(1);
  const std::string blob = large_blob(std::size_t{16} << 20, 'm');
  const auto push_of = [&](const std::string& body) {
    return head_of("POST /v1/push", a, "Content-Length: " + std::to_string(body.size()) + "\r\n") +
           body;
  };
  ASSERT_EQ(status_line(brindo::testing::loopback_exchange(port, push_of("[]"))),
            "HTTP/1.1 200 OK");
  const std::size_t before = brindo::testing::peak_resident_bytes(server.pid());

  // A push of the blob held it whole, read and stored; eight pulls of it that their clients do
  // not read held it each, with its base64 text several times over: about 90 MB each.
  ASSERT_EQ(status_line(brindo::testing::loopback_exchange(port, push_of(blob))),
            "HTTP/1.1 200 OK");
  std::vector<int> pulls;
  for (int i = 0; i < 8; ++i) {
    pulls.push_back(loopback_connect(port, 4096));
    send_all(pulls.back(), head_of("GET /v1/pull?after=1", a));
  }
  for (const int fd : pulls) EXPECT_TRUE(wait_readable(fd)) << "a page never started";
  const std::size_t after = brindo::testing::peak_resident_bytes(server.pid());
  for (const int fd : pulls) ::close(fd);
  EXPECT_LT(after, before + (24u << 20))
      << "peak before " << (before >> 20) << " MiB, after " << (after >> 20) << " MiB";
}

}  // namespace
}  // namespace brindo::sync_server::testing
