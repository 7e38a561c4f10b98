#include "support/trickling_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/loopback_client.h"

namespace brindo::testing {

TricklingClient::TricklingClient(int port, std::string start, std::chrono::milliseconds every,
                                 std::chrono::seconds longest, const char* source) {
  fd_ = loopback_connect_from(source, port);
  if (fd_ < 0) {
    cut_ = true;
    return;
  }
  thread_ =
      std::thread([this, start = std::move(start), every, longest] { run(start, every, longest); });
}

TricklingClient::~TricklingClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

bool TricklingClient::wait_until_cut(std::chrono::seconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return cut_; });
}

bool TricklingClient::server_closed() {
  char buffer[4096];
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
  }
}

void TricklingClient::run(std::string start, std::chrono::milliseconds every,
                          std::chrono::seconds longest) {
  const auto end = std::chrono::steady_clock::now() + longest;
  bool closed = ::send(fd_, start.data(), start.size(), MSG_NOSIGNAL) < 0;
  std::unique_lock lock(mutex_);
  while (!closed && !stopping_ && std::chrono::steady_clock::now() < end) {
    if (changed_.wait_for(lock, every, [this] { return stopping_; })) break;
    closed = server_closed() || ::send(fd_, "a", 1, MSG_NOSIGNAL) < 0;
  }
  cut_ = closed;
  changed_.notify_all();
}

}  // namespace brindo::testing
