/*
 * Opens a listening socket on the loopback address and exchanges single request lines and answers
 * over the connections it accepts. Each timed operation turns its duration into a fixed end time
 * first, so that repeated waits share one budget. Listener and connection each own one descriptor,
 * with -1 marking an object that was moved from.
 */
#include "net/loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "net/deadline_socket.h"

namespace brindo::net {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::unexpected<Error> system_error() {
  return fail(std::error_code(errno, std::system_category()).message());
}

// Milliseconds left until `end`, at least 0, for poll().
int remaining_ms(Clock::time_point end) {
  // Rounds down: with less than a millisecond left this gives 0, and poll() then only looks
  // without blocking.
  auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until `fd` has one of `events` or `end` passes; true when it has.
bool wait_for(int fd, short events, Clock::time_point end) {
  while (true) {
    pollfd p{fd, events, 0};
    // The time left is worked out anew each round, so a wait interrupted by signals still ends on
    // time.
    int n = ::poll(&p, 1, remaining_ms(end));
    // An error or hang-up on the socket counts too; the call that follows then meets it.
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

}  // namespace

// The source is left with -1, so that only one of the two objects closes the descriptor.
LoopbackConnection::LoopbackConnection(LoopbackConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

LoopbackConnection::~LoopbackConnection() {
  if (fd_ >= 0) ::close(fd_);
}

std::string LoopbackConnection::read_request_line(std::size_t limit, milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  DeadlineSocket stream(fd_, deadline, deadline);
  stream.start_request(end, end);
  std::string line;
  char buffer[1024];
  while (line.size() < limit) {
    // Never asks for more than the limit leaves: with a limit of 1500 and 1024 bytes read, the
    // next read takes at most 476.
    const std::size_t want = std::min(sizeof buffer, limit - line.size());
    const ssize_t n = stream.read(buffer, want);
    if (n <= 0) break;
    const std::string_view got(buffer, static_cast<std::size_t>(n));
    if (const auto lf = got.find('\n'); lf != std::string_view::npos) {
      // Bytes that came after the line feed in the same read are dropped.
      line.append(got.substr(0, lf + 1));
      break;
    }
    line.append(got);
  }
  return line;
}

void LoopbackConnection::write(std::string_view bytes, milliseconds deadline) {
  const auto end = Clock::now() + deadline;
  while (!bytes.empty() && wait_for(fd_, POLLOUT, end)) {
    // The accepted socket is a blocking one, so MSG_DONTWAIT keeps a full send buffer from holding
    // the call past its deadline. MSG_NOSIGNAL turns a closed peer into an error instead of
    // SIGPIPE.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

Result<LoopbackListener> LoopbackListener::open() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return system_error();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  // Port 0 lets the system choose; getsockname() then writes the chosen port into `address`.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    // Taken before close(), which may overwrite errno.
    auto error = system_error();
    ::close(fd);
    return error;
  }
  return LoopbackListener(fd, ntohs(address.sin_port));
}

LoopbackListener::LoopbackListener(LoopbackListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(other.port_) {}

LoopbackListener::~LoopbackListener() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::optional<LoopbackConnection>> LoopbackListener::accept(milliseconds wait) {
  // The result is not needed: after a wait without a client the non-blocking accept fails with
  // EAGAIN, which becomes the empty answer below.
  wait_for(fd_, POLLIN, Clock::now() + wait);
  // The accepted socket does not inherit the listener's non-blocking mode; its reads and writes
  // wait through poll() with their own deadlines.
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) return std::optional<LoopbackConnection>(LoopbackConnection(fd));
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
    return std::optional<LoopbackConnection>();
  return system_error();
}

}  // namespace brindo::net
