#pragma once
// A hostile client for tests of servers on 127.0.0.1: it connects, sends the start of a request,
// then one more byte at every interval on a thread of its own, never finishing the request,
// until the server closes the connection, the time given runs out, or the object goes away.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace brindo::testing {

class TricklingClient {
 public:
  // `source`: the loopback address it connects from (loopback_connect_from), when not null.
  TricklingClient(int port, std::string start, std::chrono::milliseconds every,
                  std::chrono::seconds longest = std::chrono::seconds(60),
                  const char* source = nullptr);
  ~TricklingClient();
  TricklingClient(const TricklingClient&) = delete;
  TricklingClient& operator=(const TricklingClient&) = delete;

  // Waits up to `limit` for the server to close the connection; true when it has.
  bool wait_until_cut(std::chrono::seconds limit);

 private:
  void run(std::string start, std::chrono::milliseconds every, std::chrono::seconds longest);
  // True when the server has closed its side (reads what it sent first, such as an answer).
  bool server_closed();

  int fd_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool cut_ = false;
  std::thread thread_;
};

}  // namespace brindo::testing
