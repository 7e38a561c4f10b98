// End-to-end: the built executable, started as an assistant starts it, from start to exit.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/base/json.h"
#include "support/file_text.h"
#include "support/loopback_client.h"
#include "support/process_memory.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

using Args = std::vector<std::string>;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

using testing::read_file;

class BrindoProcessTest : public ::testing::Test {
 protected:
  // Starts the executable with `args` (after its path), standard output and error going to
  // files; `stdout_closed` gives it a pipe whose reading end is already closed instead.
  pid_t start(const Args& args, int stdin_fd, bool stdout_closed = false) {
    int dead_pipe[2] = {-1, -1};
    if (stdout_closed) {
      EXPECT_EQ(::pipe2(dead_pipe, O_CLOEXEC), 0);
    }
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(stdin_fd, 0);
      int out = stdout_closed ? dead_pipe[1]
                              : ::open((dir_ / "out").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      int err = ::open((dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      ::dup2(out, 1);
      ::dup2(err, 2);
      // Without a display the desktop mode only says so; it never opens a window here.
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      if (unset_data_home_) {
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
      }
      std::vector<char*> argv{const_cast<char*>(BRINDO_EXECUTABLE)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(BRINDO_EXECUTABLE, argv.data());
      ::_exit(127);
    }
    if (stdout_closed) {
      ::close(dead_pipe[0]);
      ::close(dead_pipe[1]);
    }
    return pid;
  }

  // Waits for the process to end, at most 60 s: one still running then is killed and the test
  // fails, rather than hanging.
  Outcome finish(pid_t pid) {
    Outcome outcome;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "the process did not end within 60 s";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = read_file(dir_ / "out");
    outcome.err = read_file(dir_ / "err");
    return outcome;
  }

  // Runs the executable to its end with `input` on standard input.
  Outcome run(const Args& args, const std::string& input = "", bool stdout_closed = false) {
    int in[2];
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    pid_t pid = start(args, in[0], stdout_closed);
    ::close(in[0]);
    std::signal(SIGPIPE, SIG_IGN);
    (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);
    return finish(pid);
  }

  std::string db() const { return (dir_ / "tasks.db").string(); }

  testing::TempDir dir_;
  bool unset_data_home_ = false;
};

TEST_F(BrindoProcessTest, ServesAScriptedSessionOnStandardInput) {
  Outcome outcome = run(
      {"--mcp", "--db", db()},
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})"
      "\n"
      R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
      "\n"
      "\n  \r\n"
      R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
      "\r\n"
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"no_such_tool","arguments":{}}})"
      "\n"
      "hello\n"
      R"({"jsonrpc":"2.0","id":3,"method":"ping"})");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");

  std::vector<Json> replies;
  std::istringstream lines(outcome.out);
  for (std::string line; std::getline(lines, line);) replies.push_back(Json::parse(line));
  ASSERT_EQ(replies.size(), 5u) << outcome.out;
  EXPECT_EQ(replies[0]["result"]["protocolVersion"], "2025-03-26");
  EXPECT_EQ(replies[0]["result"]["serverInfo"],
            Json::parse(R"({"name":"brindo","version":"0.2.112"})"));
  const Json& tools = replies[1]["result"]["tools"];
  ASSERT_EQ(tools.size(), 22u);
  EXPECT_EQ(tools[0]["description"],
            "How many tasks are in each list (inbox, today, next, waiting, scheduled, someday, "
            "reminders, starred).");
  EXPECT_EQ(tools[10]["description"], "Add a checklist step to a task.");
  EXPECT_EQ(replies[2]["id"], 2);
  EXPECT_EQ(replies[2]["result"]["isError"], true);
  EXPECT_EQ(replies[2]["result"]["content"][0]["text"],
            "no_such_tool failed: unknown tool 'no_such_tool'");
  EXPECT_EQ(
      replies[3],
      Json::parse(
          R"({"error":{"code":-32700,"message":"expected value at line 1 column 1"},"id":null,"jsonrpc":"2.0"})"));
  EXPECT_EQ(replies[4], Json::parse(R"({"id":3,"jsonrpc":"2.0","result":{}})"));
}

TEST_F(BrindoProcessTest, ExitStatusAndMessageOnStandardError) {
  const std::string token(24, 'k');
  struct Case {
    Args args;
    std::string input;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--mcp", "--db", db()}, "", 0, "", ""},
      {{"--db", db(), "--mcp"},
       "{\"id\":1,\"method\":\"ping\"}\n{\"id\":2,\"method\":\"\xC0\"}\n",
       1,
       "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n",
       "reading standard input: stream did not contain valid UTF-8\n"},
      {{"--mcp", "--db"}, "", 1, "", "--db needs a value\n"},
      {{"--mcp", "--db", db(), "--http", "127.0.0.1:1"}, "", 1, "", "--http needs --token\n"},
      {{"--mcp", "--db", db(), "--http", "127.0.0.1:1", "--token", "short"},
       "",
       1,
       "",
       "the token must be at least 24 characters\n"},
      {{"--mcp", "--db", db(), "--token", token}, "", 0, "", ""},
      {{"--mcp", "--db", db(), "--http", "192.168.0.1:80", "--token", token},
       "",
       1,
       "",
       "listening on 192.168.0.1:80: the MCP server listens only on this computer: use 127.0.0.1, "
       "::1 or localhost\n"},
      {{"--MCP", "--db", db()},
       "",
       1,
       "",
       "brindo: no display to open the window on; start with --mcp for the MCP server\n"},
      {{},
       "",
       1,
       "",
       "brindo: no display to open the window on; start with --mcp for the MCP server\n"},
  };
  for (const Case& c : cases) {
    Outcome outcome = run(c.args, c.input);
    std::string what = c.args.empty() ? "(no arguments)" : c.args.back();
    EXPECT_EQ(outcome.status, c.status) << what;
    EXPECT_EQ(outcome.out, c.out) << what;
    EXPECT_EQ(outcome.err, c.err) << what;
  }
}

TEST_F(BrindoProcessTest, WithoutDbOrAHomeFolderItStops) {
  unset_data_home_ = true;
  Outcome outcome = run({"--mcp"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "environment variable not found\n");
}

TEST_F(BrindoProcessTest, AClientThatGoesAwayEndsTheServerWithStatusOne) {
  Outcome outcome = run({"--mcp", "--db", db()}, "{\"id\":1,\"method\":\"ping\"}\n", true);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "writing a reply: Broken pipe\n");
}

// The HTTP server's token, a ping to it and the answer.
const std::string kHttpToken = "0123456789abcdefghijklmnopqrstuv";
const std::string kPingBody = R"({"jsonrpc":"2.0","id":9,"method":"ping"})";
const std::string kPing = "POST /" + kHttpToken +
                          "/mcp HTTP/1.1\r\nContent-Length: " + std::to_string(kPingBody.size()) +
                          "\r\n\r\n" + kPingBody;
const std::string kPong =
    "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 36\r\nContent-Type: "
    "application/json\r\n\r\n{\"id\":9,\"jsonrpc\":\"2.0\",\"result\":{}}";

class BrindoHttpProcessTest : public BrindoProcessTest {
 protected:
  // Starts the HTTP server on a free port and waits up to 10 s for it to accept connections.
  pid_t start_http() {
    int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t pid = start({"--mcp", "--db", db(), "--http", "127.0.0.1:" + std::to_string(port_),
                       "--token", kHttpToken},
                      null_in);
    ::close(null_in);
    for (int attempt = 0; attempt < 200 && !testing::loopback_accepts(port_); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pid;
  }

  const int port_ = testing::free_loopback_port();
};

TEST_F(BrindoHttpProcessTest, ServesHttpUntilStopped) {
  pid_t pid = start_http();
  EXPECT_EQ(testing::loopback_exchange(port_, kPing), kPong);
  EXPECT_EQ(testing::loopback_exchange(port_, "GET /" + kHttpToken + "/mcp HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 405 Method Not Allowed\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");

  // Ends as a normal end does: the store closed, its write-ahead log written back and gone.
  ASSERT_TRUE(std::filesystem::exists(db() + "-wal"));
  ::kill(pid, SIGTERM);
  Outcome outcome = finish(pid);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_FALSE(std::filesystem::exists(db() + "-wal"));
}

TEST_F(BrindoHttpProcessTest, AnInterruptEndsItAsATerminationDoes) {
  pid_t pid = start_http();
  ASSERT_EQ(testing::loopback_exchange(port_, kPing), kPong);
  ::kill(pid, SIGINT);
  EXPECT_EQ(finish(pid).status, 0);
  EXPECT_FALSE(std::filesystem::exists(db() + "-wal"));
}

// A SIGUSR1 from outside is no stop and no wake of the server's own: it goes on serving, and a
// termination then ends it as usual.
TEST_F(BrindoHttpProcessTest, ASignalFromOutsideNeitherStopsItNorKeepsItFromStopping) {
  pid_t pid = start_http();
  ASSERT_EQ(testing::loopback_exchange(port_, kPing), kPong);
  ::kill(pid, SIGUSR1);
  EXPECT_EQ(testing::loopback_exchange(port_, kPing), kPong);
  ::kill(pid, SIGTERM);
  EXPECT_EQ(finish(pid).status, 0);
  EXPECT_FALSE(std::filesystem::exists(db() + "-wal"));
}

TEST_F(BrindoHttpProcessTest, LongHeaderLinesLeaveTheServersMemoryAsItWas) {
  pid_t pid = start_http();
  ASSERT_EQ(testing::loopback_exchange(port_, kPing), kPong);

  // Each line alone took about 25 MB of a serving thread, kept after the answer. Under
  // AddressSanitizer the freed lines stay mapped in its quarantine (up to 256 MB), so a kept
  // line shows there as well; the server now takes a few KiB per request.
  const std::string flood =
      "POST /" + kHttpToken + "/mcp HTTP/1.1\r\nX-Long: " + std::string(10 << 20, 'a') + "\r\n\r\n";
  const std::size_t before = testing::resident_bytes(pid);
  testing::loopback_exchanges(port_, flood, 16, 8);
  const std::size_t after = testing::resident_bytes(pid);
  EXPECT_LT(after, before + (48u << 20))
      << "before " << (before >> 20) << " MiB, after " << (after >> 20) << " MiB";
  EXPECT_EQ(testing::loopback_exchange(port_, kPing), kPong);

  ::kill(pid, SIGTERM);
  finish(pid);
}

}  // namespace
}  // namespace brindo
