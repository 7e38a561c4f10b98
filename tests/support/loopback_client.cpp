#include "support/loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace brindo::testing {
namespace {

sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

}  // namespace

std::string loopback_exchange(int port, std::string_view request, const char* source) {
  const int fd = loopback_connect_from(source, port);
  if (fd < 0) return {};
  while (!request.empty()) {
    // send() may take only part of the request, so the loop drops what was taken and goes on with
    // the rest. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end
    // the test process.
    ssize_t n = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may answer and close before reading everything
    request.remove_prefix(static_cast<std::size_t>(n));
  }
  std::string answer = read_until_closed(fd);
  ::close(fd);
  return answer;
}

std::string read_until_closed(int fd) {
  // The 10 s limit each recv, not the whole answer. A timeout ends the loop just as a close does,
  // and what came until then is returned.
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string answer;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer;
}

std::vector<std::string> loopback_exchanges(int port, std::string_view request, int count,
                                            int at_once) {
  // Sized up front, so each thread writes its own element without a lock and nothing is
  // reallocated meanwhile.
  std::vector<std::string> answers(static_cast<std::size_t>(count));
  // With count 5 and at_once 2 the batches are 0-1, 2-3 and 4, each joined before the next starts.
  // at_once must be positive for the loop to advance.
  for (int first = 0; first < count; first += at_once) {
    std::vector<std::thread> clients;
    for (int i = first; i < std::min(count, first + at_once); ++i) {
      clients.emplace_back([&answers, port, request, i] {
        answers[static_cast<std::size_t>(i)] = loopback_exchange(port, request);
      });
    }
    for (std::thread& client : clients) client.join();
  }
  return answers;
}

bool loopback_accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = loopback(port);
  bool accepted = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return accepted;
}

int loopback_connect(int port, int receive_buffer) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Set before connecting, because TCP agrees on its window scaling during the handshake.
  if (receive_buffer > 0)
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
  sockaddr_in addr = loopback(port);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  return fd;
}

int loopback_connect_from(const char* source, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  sockaddr_in to = loopback(port);
  // Bound only when asked: an unbound socket takes its port as it connects, from a wider range.
  const bool bound =
      source == nullptr || (::inet_pton(AF_INET, source, &from.sin_addr) == 1 &&
                            ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0);
  if (fd < 0 || !bound || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ADD_FAILURE() << "cannot connect to port " << port << " from "
                  << (source != nullptr ? source : "any address");
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

int free_loopback_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 lets the system pick a port, which getsockname then reads back. The socket is closed
  // before returning so that a server can bind the port.
  sockaddr_in addr = loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t size = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace brindo::testing
