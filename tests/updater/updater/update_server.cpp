/*
 * Answers GET requests over TLS from a table that a test can change while the server runs. One
 * handler serves every path, with a stored body, a reply held back or endless zeros. The mutex
 * guards the table, the counters and the stop flag, which the test's thread shares with the
 * server's.
 */
#include "updater/updater/update_server.h"

#include <cstdlib>

#include "support/background_listener.h"

namespace brindo::testing {

UpdateServer::UpdateServer(const TestTls& tls) : server_(tls.server_cert(), tls.server_key()) {
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    // Counted before the lookup, so requests answered with 404 count too.
    ++hits_[request.path];
    auto it = answers_.find(request.path);
    const Answer answer = it != answers_.end() ? it->second : Answer{};
    response.status = answer.status;
    if (answer.kind == Answer::Kind::kHeld) {
      // The provider runs after the handler has given up the mutex, so it can lock it again.
      // Waiting releases it, which lets other requests and the destructor go on.
      response.set_content_provider(answer.declared, "application/octet-stream",
                                    [this](std::size_t, std::size_t, httplib::DataSink&) {
                                      std::unique_lock hold(mutex_);
                                      released_.wait(hold, [this] { return stopping_; });
                                      return false;
                                    });
    } else if (answer.kind == Answer::Kind::kEndless) {
      response.set_chunked_content_provider("application/octet-stream",
                                            [](std::size_t, httplib::DataSink& sink) {
                                              // The reply is never marked done, so it ends only
                                              // when a write fails or the server stops.
                                              static const std::string zeros(64 * 1024, '\0');
                                              return sink.write(zeros.data(), zeros.size());
                                            });
    } else if (!answer.body.empty()) {
      response.set_content(answer.body, "application/octet-stream");
    }
  });
  // Binding before the thread starts means url() knows the port once the constructor returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) std::abort();
  thread_ = listen_in_background(server_);
}

UpdateServer::~UpdateServer() {
  {
    // Set under the mutex, so that a held reply cannot test the flag and then miss the
    // notification. Held replies must be let go before the join, which would otherwise wait for
    // them.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  released_.notify_all();
  server_.stop();
  thread_.join();
}

std::string UpdateServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void UpdateServer::serve(const std::string& path, int status, std::string body) {
  std::lock_guard lock(mutex_);
  answers_[path] = Answer{status, std::move(body), Answer::Kind::kBody, 0};
}

void UpdateServer::serve_held(const std::string& path, std::size_t declared) {
  std::lock_guard lock(mutex_);
  answers_[path] = Answer{200, {}, Answer::Kind::kHeld, declared};
}

void UpdateServer::serve_endless(const std::string& path) {
  std::lock_guard lock(mutex_);
  answers_[path] = Answer{200, {}, Answer::Kind::kEndless, 0};
}

int UpdateServer::hits(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

}  // namespace brindo::testing
