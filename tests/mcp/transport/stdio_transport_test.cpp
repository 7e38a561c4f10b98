/*
 * Runs the line-based server loop over real pipes and talks to it as a client process would.
 * StdioSession opens the pipes, starts the loop on its own thread and keeps the client's ends;
 * tests send bytes, read replies line by line and fetch the loop's final status with finish(). The
 * loop ends well when its input closes, and with an error on bytes that are not UTF-8 or a reply
 * that cannot be written.
 */
#include "mcp/stdio_transport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <future>

#include "fake_tools.h"
#include "support/fixed_clock.h"

namespace brindo {
namespace {

// A server loop on real pipes, run on a thread of its own, and the client's ends of the pipes.
class StdioSession {
 public:
  StdioSession() {
    // Otherwise writing to a pipe whose reader has gone would kill the whole test process.
    // Ignored, the write fails with "Broken pipe", which the last test expects.
    std::signal(SIGPIPE, SIG_IGN);
    int to_server[2];
    int from_server[2];
    EXPECT_EQ(::pipe(to_server), 0);
    EXPECT_EQ(::pipe(from_server), 0);
    // Index 0 of a pipe is its reading end, index 1 its writing end. All four are stored before
    // the thread starts, because it uses them.
    client_out_ = to_server[1];
    client_in_ = from_server[0];
    server_in_ = to_server[0];
    server_out_ = from_server[1];
    result_ = std::async(std::launch::async, [this] {
      Status status = serve_lines(server_in_, server_out_, router_);
      ::close(server_out_);
      return status;
    });
  }
  ~StdioSession() {
    // Closing the input is what ends the loop; without it the wait below could last forever.
    close_input();
    // No longer valid once finish() has taken the status.
    if (result_.valid()) result_.wait();
    ::close(server_in_);
    if (client_in_ >= 0) ::close(client_in_);
  }

  void send(std::string_view bytes) {
    ASSERT_EQ(::write(client_out_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The next line the server writes, without its "\n"; "(eof)" when it closed its end.
  std::string receive_line() {
    std::string line;
    char c;
    // One byte at a time, so nothing of the following line is lost between calls. It blocks until
    // the server writes or closes.
    while (::read(client_in_, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    return line.empty() ? "(eof)" : line + "(no line end)";
  }
  void close_input() {
    // The -1 makes a second call harmless: finish() and the destructor both come here.
    if (client_out_ >= 0) ::close(client_out_);
    client_out_ = -1;
  }
  void close_output() {
    ::close(client_in_);
    client_in_ = -1;
  }
  Status finish() {
    close_input();
    return result_.get();
  }

 private:
  ToolRegistry tools_ = testing::fake_tools();
  testing::FixedClock clock_{0};
  RpcRouter router_{tools_, nullptr, "files", clock_};
  int client_out_ = -1, client_in_ = -1, server_in_ = -1, server_out_ = -1;
  std::future<Status> result_;
};

TEST(StdioTransportTest, ScriptedSessionGetsOneReplyPerAnsweredLine) {
  StdioSession session;
  session.send(
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
      "\n");
  std::string init = session.receive_line();
  EXPECT_TRUE(init.starts_with(
      R"({"id":0,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},"instructions":"Brindo is)"))
      << init;
  EXPECT_TRUE(init.ends_with(
      R"("protocolVersion":"2025-03-26","serverInfo":{"name":"brindo","version":"0.2.112"}}})"))
      << init;

  // Nothing comes back for blank lines and notifications: the next line answers the ping.
  session.send("\n   \t\r\n\xC2\xA0\n");
  session.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
               "\n");
  // A batch and a bare number get no reply here, whereas over HTTP a batch is answered.
  session.send(R"([{"id":5,"method":"ping"}])"
               "\n"
               "17\n");
  // A line may also end in "\r\n".
  session.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"
               "\r\n");
  EXPECT_EQ(session.receive_line(), R"({"id":1,"jsonrpc":"2.0","result":{}})");

  session.send(
      R"({"id":2,"method":"tools/call","params":{"name":"say","arguments":{"text":"Grüße"}}})"
      "\n");
  EXPECT_EQ(session.receive_line(),
            "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"Gr\xC3\xBC\xC3\x9F"
            "e\",\"type\":\"text\"}]}}");
  session.send(R"({"id":3,"method":"tools/call","params":{"name":"broken"}})"
               "\n");
  EXPECT_EQ(
      session.receive_line(),
      R"({"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"broken failed: task t1 does not exist: no such row","type":"text"}],"isError":true}})");

  // Text that is not JSON gets an error with a null id, and the loop goes on to the next line.
  session.send("hello\n");
  EXPECT_EQ(
      session.receive_line(),
      R"({"error":{"code":-32700,"message":"expected value at line 1 column 1"},"id":null,"jsonrpc":"2.0"})");
  session.send(R"({"id":4,"method":"resources/list"})");  // the last line may lack its line end
  session.close_input();
  EXPECT_EQ(
      session.receive_line(),
      R"({"error":{"code":-32601,"message":"unknown method resources/list"},"id":4,"jsonrpc":"2.0"})");
  EXPECT_EQ(session.receive_line(), "(eof)");
  Status status = session.finish();
  EXPECT_TRUE(status) << status.error().full();
}

// The byte FF never occurs in UTF-8. The line before it is still answered, but the valid ping
// after it is not.
TEST(StdioTransportTest, ALineThatIsNotUtf8EndsTheServer) {
  StdioSession session;
  session.send(
      "{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"x\xFF\"}\n{\"id\":3,\"method\":"
      "\"ping\"}\n");
  EXPECT_EQ(session.receive_line(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
  EXPECT_EQ(session.receive_line(), "(eof)");
  Status status = session.finish();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().full(), "reading standard input: stream did not contain valid UTF-8");
}

TEST(StdioTransportTest, AClientThatClosedItsEndEndsTheServer) {
  StdioSession session;
  // Closed before anything is sent, so that the very first reply has no reader.
  session.close_output();
  session.send(R"({"id":1,"method":"ping"})"
               "\n");
  Status status = session.finish();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().full(), "writing a reply: Broken pipe");
}

}  // namespace
}  // namespace brindo
