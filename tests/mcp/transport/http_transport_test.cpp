/*
 * Runs a real HTTP server on a loopback port and compares the raw bytes it sends back. The fixture
 * listens, serves on a second thread, and after each test stops the server and checks the status
 * it ended with. Tests build a request as text, send it through exchange() and compare the reply
 * with one built by ok(), bad_request() or empty(). Beyond single answers they cover slow and idle
 * clients, requests from other sites, batches that must not be interleaved, overlong lines and
 * addresses that cannot be listened on.
 */
#include "mcp/http_transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_tools.h"
#include "support/client_crowd.h"
#include "support/fixed_clock.h"
#include "support/loopback_client.h"
#include "support/result_asserts.h"
#include "support/trickling_client.h"

namespace brindo {
namespace {

const std::string kToken = "s3cret-token-0123456789abcdef";
// The token is part of the path, so a wrong token is simply an unknown path and gets a 404. This
// must stay below kToken, since globals in one file are initialised from top to bottom.
const std::string kPath = "/" + kToken + "/mcp";

// The whole reply, headers and their order included, as the tests compare it byte for byte. The
// server announces that it closes the connection after each answer.
std::string ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nContent-Type: application/json\r\n\r\n" + body;
}

// The message is pasted into the JSON as it is, so it must hold no quotes or backslashes. -32700
// is the JSON-RPC code for a parse error, and the id is null because none could be read.
std::string bad_request(const std::string& message) {
  std::string body =
      R"({"error":{"code":-32700,"message":")" + message + R"("},"id":null,"jsonrpc":"2.0"})";
  return "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nContent-Type: application/json\r\n\r\n" + body;
}

// Without a body there is no Content-Type line either.
std::string empty(const std::string& status) {
  return "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
}

// Exactly 40 bytes long. The case "length with a plus" writes that number by hand, so a change
// here must be made there too.
const std::string kPing = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
const std::string kPong = R"({"id":1,"jsonrpc":"2.0","result":{}})";
// It has no id, which makes it a notification: it gets a 202 and no JSON.
const std::string kNote = R"({"jsonrpc":"2.0","method":"notifications/initialized"})";

class HttpTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system choose a free port, so tests can run side by side; requests must
    // therefore take the port from server_->port().
    server_ = ASSERT_VALUE(McpHttpServer::listen(router_, HttpOptions{"127.0.0.1:0", kToken}));
    served_ = std::async(std::launch::async, [this] { return server_->serve(); });
  }
  void TearDown() override {
    // Null when listen() failed in SetUp; nothing was served then and there is nothing to wait
    // for.
    if (!server_) return;
    // Must come before get(), which blocks until serve() returns.
    server_->stop();
    Status status = served_.get();
    EXPECT_TRUE(status) << status.error().full();
  }
  std::string exchange(const std::string& request) {
    return testing::loopback_exchange(server_->port(), request);
  }
  // The server's address as a client names it: "127.0.0.1:PORT".
  std::string host() const { return "127.0.0.1:" + std::to_string(server_->port()); }
  // A POST as a client of this server sends it, `headers` (each ending in a line end) added.
  std::string post(const std::string& target, const std::string& body,
                   const std::string& headers = "") const {
    return post_to(host(), target, body, headers);
  }
  // Takes the Host apart from the connection's real address, so that a test can name another site
  // while still connecting to this server.
  static std::string post_to(const std::string& host, const std::string& target,
                             const std::string& body, const std::string& headers = "") {
    return "POST " + target + " HTTP/1.1\r\nHost: " + host +
           "\r\nContent-Type: application/json\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  // The order matters. The router uses the tools and the clock, so they are built before it. The
  // future comes last and so is destroyed first: one from std::async waits for its thread in its
  // destructor, while the server and router still exist.
  ToolRegistry tools_ = testing::fake_tools();
  testing::FixedClock clock_{0};
  RpcRouter router_{tools_, nullptr, "files", clock_};
  std::unique_ptr<McpHttpServer> server_;
  std::future<Status> served_;
};

// The path must match exactly: a changed letter case, a missing character, an added slash, %2D for
// "-" or an absolute URL all give 404, though a query is ignored. Another method gets 405 only on
// the right path. A length of 1000001 is refused before any body arrives, while "[]" and 999,998
// spaces make exactly 1,000,000 bytes and pass. A chunked body or a length of "40abc" is treated
// as an empty body, hence the error at column 0. Of two requests on one connection only the first
// is answered.
TEST_F(HttpTransportTest, AnswersEachRequestAsTheEndpointPromises) {
  // The requests are built at run time, since Host needs the port the system chose. `what` names
  // the case when a comparison fails.
  struct Case {
    const char* what;
    std::string request;
    std::string answer;
  } cases[] = {
      {"one request", post(kPath, kPing), ok(kPong)},
      {"query after the path", post(kPath + "?session=1", kPing), ok(kPong)},
      {"a compressed answer is never sent", post(kPath, kPing, "Accept-Encoding: gzip, br\r\n"),
       ok(kPong)},
      {"notification", post(kPath, kNote), empty("202 Accepted")},
      {"null body", post(kPath, "null"), empty("202 Accepted")},
      {"batch", post(kPath, "[" + kNote + "," + kPing + "]"), ok("[" + kPong + "]")},
      {"batch of notifications", post(kPath, "[" + kNote + "," + kNote + "]"),
       empty("202 Accepted")},
      {"empty batch", post(kPath, "[]"), empty("202 Accepted")},
      {"tool failure",
       post(kPath, R"({"id":"c","method":"tools/call","params":{"name":"broken","arguments":{}}})"),
       ok(R"({"id":"c","jsonrpc":"2.0","result":{"content":[{"text":"broken failed: task t1 does not exist: no such row","type":"text"}],"isError":true}})")},
      {"unknown method", post(kPath, R"({"id":2,"method":"prompts/list"})"),
       ok(R"({"error":{"code":-32601,"message":"unknown method prompts/list"},"id":2,"jsonrpc":"2.0"})")},
      {"not JSON", post(kPath, "{\"id\":1,"),
       bad_request("EOF while parsing an object at line 1 column 8")},
      {"no body", "POST " + kPath + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\n",
       bad_request("EOF while parsing a value at line 1 column 0")},
      {"chunked body",
       "POST " + kPath + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + "18\r\n" +
           kPing.substr(0, 24) + "\r\n0\r\n\r\n",
       bad_request("EOF while parsing a value at line 1 column 0")},
      {"length with a plus", "POST " + kPath + " HTTP/1.1\r\ncontent-LENGTH:  +40 \r\n\r\n" + kPing,
       ok(kPong)},
      {"length with letters",
       "POST " + kPath + " HTTP/1.1\r\nContent-Length: 40abc\r\n\r\n" + kPing,
       bad_request("EOF while parsing a value at line 1 column 0")},
      {"too large", "POST " + kPath + " HTTP/1.1\r\nContent-Length: 1000001\r\n\r\n",
       empty("413 Payload Too Large")},
      {"largest body", post(kPath, "[]" + std::string(999'998, ' ')), empty("202 Accepted")},
      {"GET", "GET " + kPath + " HTTP/1.1\r\n\r\n", empty("405 Method Not Allowed")},
      {"OPTIONS", "OPTIONS " + kPath + " HTTP/1.1\r\n\r\n", empty("405 Method Not Allowed")},
      {"GET elsewhere", "GET / HTTP/1.1\r\n\r\n", empty("404 Not Found")},
      {"wrong token", post("/s3cret-token-0123456789abcdeF/mcp", kPing), empty("404 Not Found")},
      {"shorter token", post("/s3cret-token-0123456789abcde/mcp", kPing), empty("404 Not Found")},
      {"trailing slash", post(kPath + "/", kPing), empty("404 Not Found")},
      {"percent-encoded token", post("/s3cret%2Dtoken-0123456789abcdef/mcp", kPing),
       empty("404 Not Found")},
      {"absolute form", post("http://127.0.0.1" + kPath, kPing), empty("404 Not Found")},
      {"two requests on one connection", post(kPath, kPing) + post(kPath, kPing), ok(kPong)},
  };
  for (const Case& c : cases) EXPECT_EQ(exchange(c.request), c.answer) << c.what;
}

// The limit has to cover the request as a whole. Each wait for a byte is only half a second, so a
// limit on single reads would let these clients hold their connections for as long as they liked.
TEST_F(HttpTransportTest, ClientsThatTrickleTheirRequestsHoldUpNoOther) {
  // Thirty clients each send the start of a request and then a byte every half second; none of
  // them would ever run into a time-out on a single read.
  std::vector<std::unique_ptr<testing::TricklingClient>> slow;
  for (int i = 0; i < 30; ++i) {
    slow.push_back(std::make_unique<testing::TricklingClient>(server_->port(), "POST /" + kToken,
                                                              std::chrono::milliseconds(500)));
  }
  EXPECT_EQ(exchange(post(kPath, kPing)), ok(kPong)) << "answered while the slow clients send";
  // Each slow client is cut off once its request has taken longer than a request may.
  EXPECT_TRUE(slow.front()->wait_until_cut(std::chrono::seconds(30)));
  // The last client is checked as well as the first, so that the limit is seen to hold for more
  // than the oldest connection.
  EXPECT_TRUE(slow.back()->wait_until_cut(std::chrono::seconds(30)));
  // The server still answers after it has cut clients off.
  EXPECT_EQ(exchange(post(kPath, kPing)), ok(kPong));
}

TEST_F(HttpTransportTest, RequestsAreAnsweredBesideManySlowAndIdleClients) {
  // Every connection takes a descriptor on both sides, in this one process.
  const int idle = std::clamp((testing::open_file_limit() - 1024) / 2, 0, 3000);
  // The 200 slow clients start with a head that breaks off inside a header, so the server cannot
  // answer them yet.
  testing::ClientCrowd crowd(server_->port(), 200,
                             "POST " + kPath + " HTTP/1.1\r\nX-Pad: ", std::chrono::seconds(2),
                             idle);
  // Without this the test could pass with fewer open connections than it means to have.
  EXPECT_EQ(crowd.idle_connected(), idle);
  // Slow heads are cut after 5 s: the honest clients ask until the slow ones have come back
  // (at most 60 s, however loaded the machine).
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Asks at least once, even if a slow client has already come back.
  do {
    // Each is read for up to 10 s: far more than an answer needs, however loaded the machine.
    EXPECT_EQ(exchange(post(kPath, kPing)), ok(kPong));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  } while (crowd.reconnects() == 0 && std::chrono::steady_clock::now() < end);
  // The loop also ends when its time is up; this tells the two ways out apart.
  EXPECT_GT(crowd.reconnects(), 0) << "no slow client was cut and came back";
}

// A tool call as a web page could send it; the tool counts its runs.
const std::string kCount =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"count","arguments":{}}})";
const std::string kCounted =
    R"({"id":1,"jsonrpc":"2.0","result":{"content":[{"text":"counted","type":"text"}]}})";

TEST_F(HttpTransportTest, OnlyRequestsForItsOwnAddressAndFromNoOtherSiteRunTools) {
  // Atomic because the tool runs on the server's side while this thread reads the count.
  std::atomic<int> runs = 0;
  // Added after the server has started; the router refers to tools_ rather than copying it, so the
  // tool is found.
  tools_.add("count", [&runs](const Json&, ToolContext&) -> Result<Json> {
    ++runs;
    return Json("counted");
  });
  const std::string port = std::to_string(server_->port());
  // A valid port that is never the server's own: 45000 gives 45001, and 65535 gives 5536 instead
  // of running past the highest port.
  const std::string other_port = std::to_string(server_->port() % 60000 + 1);
  const auto origin = [](const std::string& site) { return "Origin: " + site + "\r\n"; };
  struct Case {
    const char* what;
    std::string request;
    bool runs;
  } cases[] = {
      {"its own address", post(kPath, kCount), true},
      {"named localhost", post_to("LocalHost:" + port, kPath, kCount), true},
      {"from its own address's page", post(kPath, kCount, origin("http://127.0.0.1:" + port)),
       true},
      {"from its own page under localhost", post(kPath, kCount, origin("http://localhost:" + port)),
       true},
      {"without Host, as no browser sends it",
       "POST " + kPath + " HTTP/1.1\r\nContent-Length: " + std::to_string(kCount.size()) +
           "\r\n\r\n" + kCount,
       true},
      {"another site's name for this address", post_to("evil.example:" + port, kPath, kCount),
       false},
      {"another site's name, no port", post_to("evil.example", kPath, kCount), false},
      {"its address at another port", post_to("127.0.0.1:" + other_port, kPath, kCount), false},
      {"its address without its port", post_to("127.0.0.1", kPath, kCount), false},
      {"a second Host of another site", post(kPath, kCount, "Host: evil.example\r\n"), false},
      {"another site's page", post(kPath, kCount, origin("http://evil.example")), false},
      {"a page at another local port",
       post(kPath, kCount, origin("http://localhost:" + other_port)), false},
      {"its address over https", post(kPath, kCount, origin("https://127.0.0.1:" + port)), false},
      {"its address with a path", post(kPath, kCount, origin("http://127.0.0.1:" + port + "/x")),
       false},
      {"a null origin's plain text, sent without asking first",
       "POST " + kPath + " HTTP/1.1\r\nHost: " + host() +
           "\r\nOrigin: null\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(kCount.size()) + "\r\n\r\n" + kCount,
       false},
      {"another site guessing at the path", post_to("evil.example:" + port, "/guess/mcp", kCount),
       false},
  };
  for (const Case& c : cases) {
    // Counted afresh for each case, because a 403 alone would not show that the tool did not run.
    const int runs_before = runs.load();
    EXPECT_EQ(exchange(c.request), c.runs ? ok(kCounted) : empty("403 Forbidden")) << c.what;
    EXPECT_EQ(runs, runs_before + (c.runs ? 1 : 0)) << c.what;
  }
}

// A tool call of `name` with `arguments`, as a message of a batch.
std::string call(int id, const std::string& name, const std::string& arguments = "{}") {
  // The arguments go in as raw JSON, so the caller passes a complete object.
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
         R"(,"method":"tools/call","params":{"name":")" + name + R"(","arguments":)" + arguments +
         "}}";
}

// The batch adds A, looks 200 times and then undoes. The other client's B is sent while the first
// look is held. If B could slip in between, the undo would take back B and leave A.
TEST_F(HttpTransportTest, ABatchRunsWholeBeforeAnotherClientsRequest) {
  // "add" notes a title, "undo" takes back the last one noted; "look" is a read that, once the
  // other client's request has been sent, gives it time to be read and to ask for its turn.
  std::mutex mutex;
  // Changed under the mutex; read without it at the end, once both answers have arrived.
  std::vector<std::string> titles;
  std::string undone;
  std::atomic<bool> other_sent = false;
  std::atomic<int> looks = 0;
  tools_.add("add", [&](const Json& arguments, ToolContext&) -> Result<Json> {
    const std::lock_guard lock(mutex);
    titles.push_back(arguments.value("title", std::string()));
    return Json("added");
  });
  tools_.add("undo", [&](const Json&, ToolContext&) -> Result<Json> {
    const std::lock_guard lock(mutex);
    undone = titles.back();
    titles.pop_back();
    return Json("undid " + undone);
  });
  tools_.add("look", [&](const Json&, ToolContext&) -> Result<Json> {
    // The first look holds the batch in the middle until the other request is on its way.
    if (++looks == 1) {
      while (!other_sent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // With 200 looks of at least 2 ms each, the batch stays open for some 400 ms, long enough for
    // the other request to try for its turn.
    if (other_sent) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return Json("looked");
  });
  std::string batch = "[" + call(0, "add", R"({"title":"A"})");
  constexpr int kLooks = 200;
  for (int i = 1; i <= kLooks; ++i) batch += "," + call(i, "look");
  batch += "," + call(kLooks + 1, "undo") + "]";
  // On its own thread, since exchange() returns only when the whole batch has been answered.
  auto batch_answer = std::async(std::launch::async, [&] { return exchange(post(kPath, batch)); });
  while (looks == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // Started only after a look has begun, so A has been added by then.
  auto other_answer = std::async(std::launch::async, [&] {
    return exchange(post(kPath, call(7, "add", R"({"title":"B"})")));
  });
  // Time for the other request to reach the server before the first look is let go.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  other_sent = true;
  EXPECT_THAT(other_answer.get(), ::testing::StartsWith("HTTP/1.1 200 OK"));
  EXPECT_THAT(batch_answer.get(), ::testing::HasSubstr("undid A"));
  EXPECT_EQ(undone, "A");
  // B was added after the undo had taken A back, so it alone is left.
  EXPECT_EQ(titles, std::vector<std::string>{"B"});
  EXPECT_EQ(looks, kLooks);
}

// Neither request ever ends its long line, so the answer must come from a bound on size: 70,000
// bytes in the request line give 414, and 20,000 in one header give 400.
TEST_F(HttpTransportTest, ALineTooLongIsRefusedBeforeItEnds) {
  // Sent and then nothing more: only the bound ends these requests before the 5 s budget would.
  EXPECT_THAT(exchange("POST " + kPath + "?pad=" + std::string(70'000, 'p')),
              ::testing::StartsWith("HTTP/1.1 414 URI Too Long\r\n"));
  EXPECT_THAT(exchange("POST " + kPath + " HTTP/1.1\r\nHost: " + host() +
                       "\r\nX-Pad: " + std::string(20'000, 'p')),
              ::testing::StartsWith("HTTP/1.1 400 Bad Request\r\n"));
  EXPECT_EQ(exchange(post(kPath, kPing)), ok(kPong));
}

// The fixture's server still holds the port. The error names the address first and then gives the
// system's own reason.
TEST_F(HttpTransportTest, AnAddressInUseFailsAtStart) {
  auto second = McpHttpServer::listen(
      router_, HttpOptions{"127.0.0.1:" + std::to_string(server_->port()), kToken});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().full(), "listening on 127.0.0.1:" + std::to_string(server_->port()) +
                                       ": Address already in use");
}

TEST(HttpTransportStartTest, RefusesAddressesBeyondThisComputer) {
  ToolRegistry tools;
  testing::FixedClock clock;
  RpcRouter router(tools, nullptr, "files", clock);
  auto server = McpHttpServer::listen(router, HttpOptions{"0.0.0.0:8765", kToken});
  ASSERT_FALSE(server);
  EXPECT_EQ(server.error().full(),
            "listening on 0.0.0.0:8765: the MCP server listens only on this computer: use "
            "127.0.0.1, ::1 or localhost");
}

}  // namespace
}  // namespace brindo
