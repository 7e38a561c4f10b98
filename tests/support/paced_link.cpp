#include "support/paced_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace brindo::testing {
namespace {

using Clock = std::chrono::steady_clock;

// What is carried at a time: small, so the pace holds within a fraction of a second.
constexpr std::size_t kPiece = 4096;

}  // namespace

PacedLink::PacedLink(int target, std::size_t bytes_per_second)
    : target_(target), bytes_per_second_(bytes_per_second) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 64) != 0)
    return;
  socklen_t size = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

PacedLink::~PacedLink() {
  stopping_ = true;
  ::shutdown(listen_fd_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  {
    const std::lock_guard lock(mutex_);
    for (const int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
  }
  for (auto& t : carriers_) t.join();
  for (const int fd : sockets_) ::close(fd);
  ::close(listen_fd_);
}

std::string PacedLink::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void PacedLink::accept_loop() {
  while (!stopping_) {
    const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (stopping_) return;
      continue;
    }
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Small buffers on the way, so that the server too sees the pace rather than a buffer that
    // takes megabytes at once.
    const int buffer = 64 << 10;
    ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(target_));
    if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(server);
      ::close(client);
      continue;
    }
    const std::lock_guard lock(mutex_);
    sockets_.push_back(client);
    sockets_.push_back(server);
    carriers_.emplace_back([this, client, server] { carry(client, server, nullptr); });
    carriers_.emplace_back([this, client, server] { carry(server, client, &down_); });
  }
}

void PacedLink::carry(int from, int to, std::atomic<std::size_t>* count) {
  char buffer[kPiece];
  auto next = Clock::now();  // when the next piece may go
  for (;;) {
    while (stalled_ && !stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t m = ::send(to, buffer + done, static_cast<std::size_t>(n - done), MSG_NOSIGNAL);
      if (m <= 0) return (void)::shutdown(from, SHUT_RDWR);
      done += m;
    }
    if (count != nullptr) *count += static_cast<std::size_t>(n);
    // Not before the pace allows the next piece; an idle link saves up no bytes.
    next = std::max(next, Clock::now()) +
           std::chrono::microseconds(static_cast<std::size_t>(n) * 1'000'000 / bytes_per_second_);
    std::this_thread::sleep_until(next);
  }
  ::shutdown(to, SHUT_WR);
}

}  // namespace brindo::testing
