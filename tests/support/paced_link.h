#pragma once
// A slow network link for tests: a loopback port whose connections are carried to another
// loopback port at a fixed pace in each direction, as a device behind a slow line sees its
// server. It can also stop carrying anything for a while (a stalled link).

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace brindo::testing {

class PacedLink {
 public:
  // Carries connections made to port() on to 127.0.0.1:`target`, `bytes_per_second` each way.
  PacedLink(int target, std::size_t bytes_per_second);
  ~PacedLink();
  PacedLink(const PacedLink&) = delete;
  PacedLink& operator=(const PacedLink&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:PORT".
  std::string url() const;
  // While stalled, no byte is carried either way.
  void stall(bool stalled) { stalled_ = stalled; }
  // The bytes carried from the server to its clients so far.
  std::size_t carried_down() const { return down_; }

 private:
  void accept_loop();
  void carry(int from, int to, std::atomic<std::size_t>* count);

  int target_;
  std::size_t bytes_per_second_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::atomic<bool> stalled_ = false;
  std::atomic<std::size_t> down_ = 0;
  std::thread acceptor_;
  std::mutex mutex_;  // guards what follows
  std::vector<std::thread> carriers_;
  std::vector<int> sockets_;
};

}  // namespace brindo::testing
