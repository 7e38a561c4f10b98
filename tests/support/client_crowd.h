#pragma once
// Many hostile clients of a server on 127.0.0.1, driven by one thread: `slow` connections that
// each send `start` and then one more byte at every interval, never finishing the request, and
// connect again whenever the server closes one; and `idle` connections that send nothing.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace brindo::testing {

class ClientCrowd {
 public:
  ClientCrowd(int port, int slow, std::string start, std::chrono::milliseconds every, int idle);
  ~ClientCrowd();
  ClientCrowd(const ClientCrowd&) = delete;
  ClientCrowd& operator=(const ClientCrowd&) = delete;

  // Idle connections made: all those asked for, or those made before one failed.
  int idle_connected() const { return static_cast<int>(idle_.size()); }
  // How many times a slow connection was closed by the server and made again.
  int reconnects() const { return reconnects_; }

 private:
  struct Slow {
    int fd = -1;
    std::chrono::steady_clock::time_point next{};
  };
  void run(std::chrono::milliseconds every);
  // Connects and sends the start of the request; -1 when that failed.
  int open_slow() const;

  int port_;
  std::string start_;
  std::vector<Slow> slow_;
  std::vector<int> idle_;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> reconnects_ = 0;
  std::thread thread_;
};

// The soft limit of open files of this process, raised to the hard limit first.
int open_file_limit();

}  // namespace brindo::testing
