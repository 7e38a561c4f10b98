#pragma once
// A bound cpp-httplib server listening on a thread of its own, for tests' local servers.

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace brindo::testing {

// Starts `server` (already bound to its port) listening on a new thread and returns that thread
// once the server runs: stop() does nothing to a listener that has not started yet, so a test
// that ends at once could otherwise never stop it.
inline std::thread listen_in_background(httplib::Server& server) {
  std::thread thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return thread;
}

// An httplib server on a loopback port the system picks, listening from start() until the
// object goes away. Routes are added to `server` before start().
class LoopbackHttpServer {
 public:
  LoopbackHttpServer() = default;
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;
  ~LoopbackHttpServer() {
    server.stop();
    if (thread_.joinable()) thread_.join();
  }

  // Binds 127.0.0.1 and starts listening; false when no port could be bound.
  bool start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return false;
    thread_ = listen_in_background(server);
    return true;
  }
  int port() const { return port_; }
  // "http://127.0.0.1:PORT" followed by `path`.
  std::string url(const std::string& path = "") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  httplib::Server server;

 private:
  std::thread thread_;
  int port_ = 0;
};

}  // namespace brindo::testing
