#include "net/deadline_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "net/deadline_stream.h"

namespace brindo::net {
namespace {

// Set by close_after_answer() and when_answered() on the thread that serves the connection.
thread_local bool t_close_requested = false;
thread_local std::vector<std::function<void()>> t_when_answered;
// Set by park() on the thread that serves the request; and the state of a request served again.
struct Parking {
  std::shared_ptr<ParkedState> state;
  WaitingConnection::Clock::time_point until{};
};
thread_local Parking t_park;
thread_local std::shared_ptr<ParkedState> t_parked_state;
thread_local DeadlineStream* t_stream = nullptr;
thread_local bool t_body_in_hand = false;

// Descriptors kept apart from those of waiting connections: the serving threads' connections,
// the database, logs.
constexpr std::size_t kReservedFiles = 256;
// The most connections that wait for their heads at once, however many files may be open.
constexpr std::size_t kMostWaiting = 16384;
// The most bytes of unfinished heads held at once, all connections together.
constexpr std::size_t kMostWaitingBytes = std::size_t{64} << 20;

std::chrono::milliseconds millis(time_t sec, time_t usec) {
  return std::chrono::seconds(sec) +
         std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(usec));
}

// httplib refuses a request line past its own 8 KiB. One that a whole head holds (the head's
// empty line has come) is handed to it with the path alone as its target, and the whole target
// is returned, to be put back into the request before it is routed. Nothing changes for a line
// within httplib's bound, for a head not whole, or for a path past the bound itself.
std::string shorten_request_line(std::string& head) {
  const std::size_t line_end = head.find('\n');
  if (line_end == std::string::npos || line_end < kLongestHeadLine) return {};
  if (head.find("\n\r\n", line_end) == std::string::npos) return {};
  std::string_view line(head.data(), line_end);
  if (line.ends_with('\r')) line.remove_suffix(1);
  const std::size_t first_space = line.find(' ');
  const std::size_t last_space = line.rfind(' ');
  if (first_space == std::string_view::npos || last_space <= first_space) return {};
  const std::string_view target = line.substr(first_space + 1, last_space - first_space - 1);
  const std::size_t path_size = std::min(target.find('?'), target.size());
  if (line.size() - target.size() + path_size >= kLongestHeadLine / 2) return {};
  std::string whole(target);
  head.erase(first_space + 1 + path_size, target.size() - path_size);
  return whole;
}

}  // namespace

DeadlineServer::~DeadlineServer() = default;

void DeadlineServer::close_after_answer() { t_close_requested = true; }

void DeadlineServer::when_answered(std::function<void()> done) {
  if (done) t_when_answered.push_back(std::move(done));
}

void DeadlineServer::park(std::shared_ptr<ParkedState> state,
                          WaitingConnection::Clock::time_point until) {
  t_park = Parking{std::move(state), until};
  if (t_stream != nullptr) t_stream->drop_writes();
}

std::shared_ptr<ParkedState> DeadlineServer::parked_state() { return t_parked_state; }

void DeadlineServer::hold_body_to(Pace pace) {
  if (t_stream != nullptr) t_stream->set_body_pace(pace);
}

bool DeadlineServer::body_in_hand() { return t_body_in_hand; }

bool DeadlineServer::serve() {
  const socket_t listening = svr_sock_;
  if (listening == INVALID_SOCKET) {
    const std::lock_guard lock(mutex_);
    mark_serving();
    return false;
  }
  // httplib listens with a queue of 5: connections made in a burst would wait for a retry.
  ::listen(listening, SOMAXCONN);
  const std::size_t files = raise_open_file_limit();
  HeadWaiter::Limits limits;
  limits.most_connections = std::clamp<std::size_t>(
      files > kReservedFiles * 2 ? files - kReservedFiles : files / 2, 16, kMostWaiting);
  limits.most_bytes = kMostWaitingBytes;
  limits.head = budget_.head;
  // A body that the server would refuse as too large is not waited for: it is refused at once.
  limits.body_with_head = std::min(kBodyWithHead, payload_max_length_);
  std::unique_ptr<httplib::TaskQueue> queue(new_task_queue ? new_task_queue()
                                                           : new httplib::ThreadPool(8));
  {
    const std::lock_guard lock(mutex_);
    mark_serving();
    if (stopped_) {
      // Stopped before serving began: the port must still be let go for a server started after.
      queue->shutdown();
      close_listening(listening);
      return true;
    }
    waiter_ = std::make_unique<HeadWaiter>(
        listening, limits, [this, &queue](WaitingConnection connection) {
          queue->enqueue([this, connection = std::move(connection)]() mutable {
            answer(std::move(connection));
          });
        });
  }
  const bool ok = waiter_->run();
  // The serving threads finish the requests they answer; what they give back is closed.
  queue->shutdown();
  close_listening(listening);
  return ok;
}

void DeadlineServer::mark_serving() {
  serving_ = true;
  serving_changed_.notify_all();
}

void DeadlineServer::wait_until_serving() {
  std::unique_lock lock(mutex_);
  serving_changed_.wait(lock, [this] { return serving_; });
}

void DeadlineServer::close_listening(socket_t listening) {
  svr_sock_ = INVALID_SOCKET;
  ::shutdown(listening, SHUT_RDWR);
  ::close(listening);
}

void DeadlineServer::stop() {
  const std::lock_guard lock(mutex_);
  stopped_ = true;
  if (waiter_) waiter_->stop();
}

void DeadlineServer::answer(WaitingConnection connection) {
  const int sock = connection.fd;
  // The request as it came, to be served again from it if its handler parks it.
  std::string request = connection.bytes;
  const std::string whole_target = shorten_request_line(connection.bytes);
  DeadlineStream stream(sock, millis(read_timeout_sec_, read_timeout_usec_),
                        millis(write_timeout_sec_, write_timeout_usec_),
                        std::move(connection.bytes));
  stream.start_request(connection.start + budget_.head,
                       budget_.request.count() > 0 ? connection.start + budget_.request
                                                   : DeadlineStream::Clock::time_point::max(),
                       budget_.reply);
  stream.set_body_pace(budget_.body);
  stream.set_reply_pace(budget_.answer);
  stream.set_stall(budget_.stall);
  const auto put_back_target = [&whole_target](httplib::Request& req) {
    if (whole_target.empty()) return;
    req.target = whole_target;
    req.params.clear();
    const std::size_t query = whole_target.find('?');
    if (query != std::string::npos)
      httplib::detail::parse_query_text(whole_target.substr(query + 1), req.params);
  };
  t_close_requested = false;
  t_when_answered.clear();
  t_park = {};
  t_parked_state = std::move(connection.parked);
  t_stream = &stream;
  t_body_in_hand = connection.body_in_hand;
  bool connection_closed = false;
  const bool last = connection.answered + 1 >= keep_alive_max_count_;
  const bool ok = process_request(stream, last, connection_closed, put_back_target);
  t_stream = nullptr;
  t_parked_state = nullptr;
  for (auto& done : std::exchange(t_when_answered, {})) done();
  if (Parking parking = std::exchange(t_park, {}); parking.state) {
    if (ok && !stream.ran_out() && svr_sock_ != INVALID_SOCKET) {
      waiter_->park(WaitingConnection{sock, std::move(request), connection.start,
                                      connection.answered, std::move(parking.state)},
                    parking.until);
      return;
    }
    t_close_requested = false;  // nothing was answered: there is nothing to drain for
  }
  // The rest of a head cut at its bound is still coming: it closes the connection as well.
  if (stream.head_cut()) t_close_requested = true;
  const bool close = !ok || last || connection_closed || t_close_requested || stream.ran_out() ||
                     svr_sock_ == INVALID_SOCKET;
  if (!close) {
    const auto idle = std::min<std::chrono::milliseconds>(
        std::chrono::seconds(keep_alive_timeout_sec_), budget_.head);
    waiter_->give_back(
        WaitingConnection{sock, stream.take_unread(), WaitingConnection::Clock::now(),
                          connection.answered + 1, nullptr},
        idle);
    return;
  }
  if (std::exchange(t_close_requested, false) && !stream.ran_out()) {
    // A socket closed with unread bytes sends a reset, which can reach the client before it
    // has read the answer: what it still sends is read and dropped first, by the waiting thread.
    waiter_->drain_and_close(sock);
    return;
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

}  // namespace brindo::net
