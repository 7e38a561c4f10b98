#include "net/deadline_socket.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace brindo::net {
namespace {

// "\r\n\r\n": the empty line that ends a request's head.
constexpr std::uint32_t kHeadEnd = 0x0d0a0d0a;
// What one read from the connection takes at most.
constexpr std::size_t kReadSize = 8192;

// The bytes written to `fd` that its peer has not acknowledged yet; -1 when unknown.
int unsent_bytes(int fd) {
  int bytes = 0;
  return ::ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : -1;
}

}  // namespace

DeadlineSocket::DeadlineSocket(int fd, std::chrono::milliseconds read_timeout,
                               std::chrono::milliseconds write_timeout, std::string ahead)
    : fd_(fd),
      read_timeout_(read_timeout),
      write_timeout_(write_timeout),
      buffer_(std::move(ahead)) {}

void DeadlineSocket::start_request(Clock::time_point head_deadline,
                                   Clock::time_point request_deadline,
                                   std::chrono::milliseconds reply) {
  head_deadline_ = head_deadline;
  request_deadline_ = request_deadline;
  reply_budget_ = reply;
  reply_deadline_ = Clock::time_point::max();
  reply_start_ = {};
  reply_bytes_ = 0;
  head_done_ = false;
  head_cut_ = false;
  last_four_ = 0;
  head_bytes_ = 0;
  line_bytes_ = 0;
  body_bytes_ = 0;
  ran_out_ = false;
}

namespace {

// When `bytes` moved since `start` fall behind `pace`; max when it sets none.
DeadlineSocket::Clock::time_point paced(DeadlineSocket::Clock::time_point start, const Pace& pace,
                                        std::size_t bytes) {
  if (pace.bytes_per_second == 0) return DeadlineSocket::Clock::time_point::max();
  return start + pace.grace + std::chrono::milliseconds(bytes * 1000 / pace.bytes_per_second);
}

}  // namespace

DeadlineSocket::Clock::time_point DeadlineSocket::deadline() const {
  if (!head_done_) return std::min(head_deadline_, request_deadline_);
  return std::min(request_deadline_, paced(body_start_, pace_, body_bytes_));
}

DeadlineSocket::Clock::time_point DeadlineSocket::write_deadline() const {
  if (reply_start_ == Clock::time_point{}) return reply_deadline_;  // no answer written yet
  return std::min(reply_deadline_, paced(reply_start_, reply_pace_, reply_bytes_));
}

bool DeadlineSocket::wait(short events, std::chrono::milliseconds limit,
                          Clock::time_point until) const {
  for (;;) {
    std::chrono::milliseconds timeout = limit;
    bool bounded_by_deadline = false;
    if (until != Clock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
      if (left <= std::chrono::milliseconds::zero()) {
        ran_out_ = true;
        return false;
      }
      if (left <= timeout) {
        timeout = left;
        bounded_by_deadline = true;
      }
    }
    pollfd p{fd_, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (n > 0) return true;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && bounded_by_deadline) ran_out_ = true;
    return false;
  }
}

bool DeadlineSocket::is_readable() const {
  return head_cut_ || begin_ < buffer_.size() || wait(POLLIN, read_timeout_, deadline());
}

bool DeadlineSocket::is_writable() const {
  // The kernel reports room only once a good part of its buffer is free, and a client with a
  // large buffer of its own acknowledges bytes only now and then: over a slow link either takes
  // longer than one wait. A client that acknowledged bytes within the stall window is taking
  // the answer, and is waited for again; one that took nothing for that long is cut off.
  int queued = unsent_bytes(fd_);
  auto last_taken = Clock::now();
  for (;;) {
    if (wait(POLLOUT, write_timeout_, write_deadline())) return true;
    if (ran_out_ || queued < 0) return false;
    const int left = unsent_bytes(fd_);
    if (left >= 0 && left < queued) last_taken = Clock::now();
    if (left < 0 || Clock::now() - last_taken >= stall_) return false;
    queued = left;
  }
}

std::size_t DeadlineSocket::admit_head(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (head_done_) return size;
    if (line_bytes_ > kLongestHeadLine || head_bytes_ >= kLongestHead) {
      head_cut_ = true;
      return i;
    }
    const auto byte = static_cast<unsigned char>(data[i]);
    last_four_ = (last_four_ << 8) | byte;
    head_done_ = last_four_ == kHeadEnd;
    if (head_done_) body_start_ = Clock::now();
    ++head_bytes_;
    line_bytes_ = byte == '\n' ? 0 : line_bytes_ + 1;
  }
  return size;
}

ssize_t DeadlineSocket::read(char* ptr, size_t size) {
  if (head_cut_) return 0;
  if (begin_ == buffer_.size()) {
    if (!wait(POLLIN, read_timeout_, deadline())) return -1;
    buffer_.resize(kReadSize);
    ssize_t n;
    do {
      n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
    } while (n < 0 && errno == EINTR);
    buffer_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    begin_ = 0;
    if (n <= 0) return n;
  }
  std::size_t count = std::min(size, buffer_.size() - begin_);
  if (!head_done_) {
    count = admit_head(buffer_.data() + begin_, count);
  } else {
    body_bytes_ += count;
  }
  std::memcpy(ptr, buffer_.data() + begin_, count);
  begin_ += count;
  return static_cast<ssize_t>(count);
}

std::string DeadlineSocket::take_unread() {
  std::string unread = buffer_.substr(begin_);
  buffer_.clear();
  begin_ = 0;
  return unread;
}

ssize_t DeadlineSocket::write(const char* ptr, size_t size) {
  if (reply_start_ == Clock::time_point{}) {
    reply_start_ = Clock::now();
    if (reply_budget_.count() > 0) reply_deadline_ = reply_start_ + reply_budget_;
  }
  for (;;) {
    if (!is_writable()) return -1;
    // Only what the socket takes now: a blocking send of the rest would wait for a client that
    // does not read for as long as it likes.
    ssize_t n;
    do {
      n = ::send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n > 0) reply_bytes_ += static_cast<std::size_t>(n);
    if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return n;
  }
}

}  // namespace brindo::net
