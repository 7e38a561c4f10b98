#include "net/deadline_server.h"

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

}  // namespace

void DeadlineServer::close_after_answer() { t_close_requested = true; }

bool DeadlineServer::process_and_close_socket(socket_t sock) {
  DeadlineStream stream(sock, millis(read_timeout_sec_, read_timeout_usec_),
                        millis(write_timeout_sec_, write_timeout_usec_));
  const auto idle = std::chrono::seconds(keep_alive_timeout_sec_);
  bool ok = false;
  for (std::size_t left = keep_alive_max_count_; left > 0 && is_running(); --left) {
    const auto start = DeadlineStream::Clock::now();
    stream.start_request(start + budget_.head, start + budget_.request);
    if (!stream.wait_for_request(std::min<std::chrono::milliseconds>(idle, budget_.head))) break;
    t_close_requested = false;
    bool connection_closed = false;
    ok = process_request(stream, left == 1, connection_closed, nullptr);
    if (!ok || connection_closed || t_close_requested || stream.ran_out()) break;
  }
  t_close_requested = false;
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace brindo::net
