#pragma once
// A bound cpp-httplib server listening on a thread of its own, for tests' local servers.

#include <httplib.h>

#include <chrono>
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

}  // namespace brindo::testing
