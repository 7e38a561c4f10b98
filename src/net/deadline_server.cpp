#include "net/deadline_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "net/deadline_stream.h"

namespace brindo::net {
namespace {

// Set by close_after_answer() on the thread that serves the connection.
thread_local bool t_close_requested = false;

std::chrono::milliseconds millis(time_t sec, time_t usec) {
  return std::chrono::seconds(sec) +
         std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(usec));
}

// A socket closed with unread bytes sends a reset, which can reach the client before it has read
// the answer; so the answer is sent off first and what the client still sends is read and
// dropped, for a short while, before closing.
void drain_before_close(int sock) {
  constexpr auto kLongest = std::chrono::seconds(2);
  constexpr std::size_t kMostBytes = 1 << 20;
  ::shutdown(sock, SHUT_WR);
  const auto end = std::chrono::steady_clock::now() + kLongest;
  char buffer[16384];
  for (std::size_t drained = 0; drained < kMostBytes;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{sock, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return;
    const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    drained += static_cast<std::size_t>(n);
  }
}

}  // namespace

void DeadlineServer::close_after_answer() { t_close_requested = true; }

bool DeadlineServer::process_and_close_socket(socket_t sock) {
  DeadlineStream stream(sock, millis(read_timeout_sec_, read_timeout_usec_),
                        millis(write_timeout_sec_, write_timeout_usec_));
  const auto idle = std::chrono::seconds(keep_alive_timeout_sec_);
  bool ok = false;
  // A stopped server has given up its listening socket: no further request is taken then.
  for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
    if (svr_sock_ == INVALID_SOCKET) break;
    const auto start = DeadlineStream::Clock::now();
    stream.start_request(start + budget_.head, start + budget_.request);
    if (!stream.wait_for_request(std::min<std::chrono::milliseconds>(idle, budget_.head))) break;
    t_close_requested = false;
    bool connection_closed = false;
    ok = process_request(stream, left == 1, connection_closed, nullptr);
    // The rest of a head cut at its bound is still coming: it closes the connection as well.
    if (stream.head_cut()) t_close_requested = true;
    if (!ok || connection_closed || t_close_requested || stream.ran_out()) break;
  }
  if (t_close_requested) drain_before_close(sock);
  t_close_requested = false;
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace brindo::net
