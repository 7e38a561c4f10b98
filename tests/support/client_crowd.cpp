#include "support/client_crowd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace brindo::testing {
namespace {

// A connection to 127.0.0.1:`port` (non-blocking), or -1 when it was not made within 3 s: a
// server that does not take connections leaves them in its listen queue, or drops them.
int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    // EINPROGRESS means the handshake is still under way. Poll reports the socket writable on
    // failure too, so SO_ERROR has to tell the two apart.
    if (errno != EINPROGRESS || ::poll(&p, 1, 3000) != 1 ||
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

// True when the server has closed the connection (what it sent before is read and dropped).
bool closed_by_server(int fd) {
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    // A result of 0 is the server's orderly close and -1 a reset; after a positive count the loop
    // polls again.
    if (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) return true;
  }
}

}  // namespace

ClientCrowd::ClientCrowd(int port, int slow, std::string start, std::chrono::milliseconds every,
                         int idle)
    : port_(port), start_(std::move(start)) {
  for (int i = 0; i < idle; ++i) {
    const int fd = connect_to(port);
    if (fd < 0) break;
    idle_.push_back(fd);
  }
  const auto now = std::chrono::steady_clock::now();
  // A failed open is kept as -1, and run() tries it again once its first interval has passed.
  for (int i = 0; i < slow; ++i) slow_.push_back(Slow{open_slow(), now + every});
  thread_ = std::thread([this, every] { run(every); });
}

ClientCrowd::~ClientCrowd() {
  // run() checks the flag before each slow connection, so the join waits for one reconnect at
  // most, up to 3 s.
  stopping_ = true;
  thread_.join();
  for (const Slow& s : slow_)
    if (s.fd >= 0) ::close(s.fd);
  for (const int fd : idle_) ::close(fd);
}

int ClientCrowd::open_slow() const {
  const int fd = connect_to(port_);
  if (fd >= 0 && ::send(fd, start_.data(), start_.size(), MSG_NOSIGNAL) < 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void ClientCrowd::run(std::chrono::milliseconds every) {
  while (!stopping_) {
    const auto now = std::chrono::steady_clock::now();
    for (Slow& s : slow_) {
      if (stopping_) return;
      if (now < s.next) continue;
      // Set before the attempt, so that a failed reconnect also waits a whole interval.
      s.next = now + every;
      if (s.fd >= 0 && !closed_by_server(s.fd) && ::send(s.fd, "a", 1, MSG_NOSIGNAL) == 1) continue;
      if (s.fd >= 0) ::close(s.fd);
      s.fd = open_slow();
      ++reconnects_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int open_file_limit() {
  rlimit limits{};
  if (::getrlimit(RLIMIT_NOFILE, &limits) != 0) return 1024;
  if (limits.rlim_cur < limits.rlim_max) {
    limits.rlim_cur = limits.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limits);
    ::getrlimit(RLIMIT_NOFILE, &limits);
  }
  // The cap of 1048576 keeps an unlimited rlim_cur within int.
  return static_cast<int>(std::min<rlim_t>(limits.rlim_cur, 1 << 20));
}

}  // namespace brindo::testing
