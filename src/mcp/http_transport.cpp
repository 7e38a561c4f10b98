#include "mcp/http_transport.h"

#include <httplib.h>
#include <pthread.h>

#include <chrono>
#include <csignal>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "mcp/fifo_turns.h"
#include "mcp/listen_address.h"
#include "mcp/sorted_json.h"
#include "net/deadline_server.h"
#include "net/exclusive_port.h"
#include "net/large_blocks.h"
#include "net/own_site.h"

namespace brindo {
namespace {

constexpr std::uint64_t kMaxBody = 1'000'000;
constexpr time_t kTimeoutSeconds = 5;
// Each request must arrive whole within this time of its connection being taken up, so a
// client that trickles bytes holds its serving thread no longer than that.
constexpr std::chrono::seconds kRequestBudget{kTimeoutSeconds};
// Connections read and answered at once; the router still runs one message at a time.
constexpr std::size_t kConnectionsAtOnce = 32;

// Set when this code answered the request the calling thread serves; httplib answers the rest
// itself (a request it could not read), and those are reported as failed.
thread_local bool t_answered = false;

// Equal texts, compared without stopping at the first difference: the path carries the token.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

// An optional "+" and one or more decimal digits that fit in 64 bits; anything else is 0.
std::uint64_t read_length(std::string_view text) {
  text = net::trim_blanks(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

enum class BodyCheck { Read, Empty, TooLarge };

// Decides from the headers whether the body is read. Only a plain Content-Length body is read;
// a body sent in chunks or compressed is treated as absent, and so is one whose Content-Length
// headers disagree.
BodyCheck check_body(const httplib::Request& req) {
  if (req.has_header("Transfer-Encoding") || req.has_header("Content-Encoding")) {
    return BodyCheck::Empty;
  }
  std::size_t count = req.get_header_value_count("Content-Length");
  if (count == 0) return BodyCheck::Empty;
  std::uint64_t length = read_length(req.get_header_value("Content-Length", 0));
  for (std::size_t i = 1; i < count; ++i) {
    if (read_length(req.get_header_value("Content-Length", i)) != length) return BodyCheck::Empty;
  }
  if (length > kMaxBody) return BodyCheck::TooLarge;
  return length == 0 ? BodyCheck::Empty : BodyCheck::Read;
}

}  // namespace

struct McpHttpServer::Impl {
  RpcRouter& router;
  // The router and its tools run one request at a time, whichever connection brought it, in
  // the order they came: a batch is one request, whose messages run in one turn, so no other
  // request's message runs between them (an undo at its end takes back the batch's own change).
  FifoTurns router_turns;
  std::string expected_path;
  net::OwnAddress own;
  // An answer too must be written within the budget: a client that stops reading is cut off.
  net::DeadlineServer server{
      net::RequestBudget{kRequestBudget, kRequestBudget, kRequestBudget, {}, {}, {}}};
  int port = 0;
  std::atomic<bool> stopped = false;

  Impl(RpcRouter& r, std::string path) : router(r), expected_path(std::move(path)) {}

  void respond(httplib::Response& res, int status, const std::string& body) {
    t_answered = true;
    res.status = status;
    if (body.empty()) return;
    // A sized content provider keeps httplib from compressing the body for clients that accept
    // gzip or brotli: the answer is always the plain JSON text.
    auto text = std::make_shared<std::string>(body);
    res.set_content_provider(
        text->size(), "application/json",
        [text](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          return sink.write(text->data() + offset, length);
        });
  }

  void respond_unreadable(httplib::Response& res, const Error& error) {
    respond(res, 400, sorted_json_compact(parse_error_reply(error.full())));
  }

  httplib::Server::HandlerResponse check(const httplib::Request& req, httplib::Response& res) {
    t_answered = false;
    std::string_view target = req.target;
    std::string_view path = target.substr(0, target.find('?'));
    if (!net::from_own_site(req, own)) {
      respond(res, 403, "");
    } else if (!same_secret(path, expected_path)) {
      respond(res, 404, "");
    } else if (req.method != "POST") {
      respond(res, 405, "");
    } else {
      switch (check_body(req)) {
        case BodyCheck::TooLarge:
          respond(res, 413, "");
          break;
        case BodyCheck::Empty:
          respond_unreadable(res, parse_json("").error());
          break;
        case BodyCheck::Read:
          return httplib::Server::HandlerResponse::Unhandled;
      }
    }
    return httplib::Server::HandlerResponse::Handled;
  }

  // The replies to one request, a single message or a batch, run in one turn of the router.
  std::optional<Json> handle(const Json& message) {
    const FifoTurns::Turn turn = router_turns.wait_for_turn();
    if (!message.is_array()) return router.handle(message);
    Json replies = Json::array();
    for (const Json& element : message) {
      if (std::optional<Json> one = router.handle(element)) replies.push_back(std::move(*one));
    }
    if (replies.empty()) return std::nullopt;
    return replies;
  }

  void answer(const std::string& body, httplib::Response& res) {
    Result<Json> message = parse_json(body);
    if (!message) return respond_unreadable(res, message.error());

    const std::optional<Json> reply = handle(*message);
    if (reply) {
      respond(res, 200, sorted_json_compact(*reply));
    } else {
      respond(res, 202, "");
    }
  }

  void log(const httplib::Request&, const httplib::Response& res) {
    if (!t_answered) {
      std::fprintf(stderr, "request failed: the request could not be read (answered %d)\n",
                   res.status);
    }
    t_answered = false;
  }
};

McpHttpServer::McpHttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
McpHttpServer::~McpHttpServer() = default;

Result<std::unique_ptr<McpHttpServer>> McpHttpServer::listen(RpcRouter& router,
                                                             const HttpOptions& options) {
  const std::string context = "listening on " + options.address;
  ListenAddress address = BRINDO_TRY(with_context(parse_listen_address(options.address), context));

  auto impl = std::make_unique<Impl>(router, "/" + options.token + "/mcp");
  httplib::Server& server = impl->server;
  server.new_task_queue = [] { return new httplib::ThreadPool(kConnectionsAtOnce); };
  net::bind_exclusively(server);
  server.set_keep_alive_max_count(1);
  server.set_keep_alive_timeout(kTimeoutSeconds);
  server.set_read_timeout(kTimeoutSeconds, 0);
  server.set_write_timeout(kTimeoutSeconds, 0);
  server.set_payload_max_length(kMaxBody);
  Impl* self = impl.get();
  server.set_pre_routing_handler([self](const httplib::Request& req, httplib::Response& res) {
    return self->check(req, res);
  });
  server.Post(R"([\s\S]*)", [self](const httplib::Request& req, httplib::Response& res) {
    self->answer(req.body, res);
  });
  server.set_logger(
      [self](const httplib::Request& req, const httplib::Response& res) { self->log(req, res); });

  int error = 0;
  for (const std::string& host : address.hosts) {
    errno = 0;
    int port = address.port == 0 ? server.bind_to_any_port(host)
                                 : (server.bind_to_port(host, address.port) ? address.port : -1);
    if (port >= 0) {
      impl->port = port;
      impl->own = net::OwnAddress{host, port};
      return std::unique_ptr<McpHttpServer>(new McpHttpServer(std::move(impl)));
    }
    error = errno;
  }
  return fail(Error::wrap(context, Error(error != 0 ? std::generic_category().message(error)
                                                    : "cannot bind the address")));
}

int McpHttpServer::port() const { return impl_->port; }

Status McpHttpServer::serve() {
  if (impl_->server.serve() || impl_->stopped) return {};
  return fail("accepting connections failed");
}

void McpHttpServer::stop() {
  impl_->stopped = true;
  impl_->server.stop();
}

Status mcp_serve_http(RpcRouter& router, const HttpOptions& options) {
  net::map_large_blocks_apart();
  // Blocked before any serving thread starts, so that only the waiter below takes them. They
  // stay blocked after: the process is ending, and a second one must not cut its close short.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  // Wakes the waiter when serving ended without a stop signal.
  constexpr int kServed = SIGUSR1;
  sigaddset(&stop_signals, kServed);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  std::unique_ptr<McpHttpServer> server = BRINDO_TRY(McpHttpServer::listen(router, options));
  std::atomic<bool> served = false;
  std::thread waiter([&] {
    int signal = 0;
    // A SIGUSR1 from outside the process is not the wake: only one sent once serving ended is.
    do {
      sigwait(&stop_signals, &signal);
    } while (signal == kServed && !served);
    if (signal == kServed) return;
    // stop() stops nothing before serve() has begun: ask until serve() has returned.
    while (!served) {
      server->stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  Status status = server->serve();
  served = true;
  pthread_kill(waiter.native_handle(), kServed);
  waiter.join();
  return status;
}

}  // namespace brindo
