#pragma once
// One accepted connection seen as an httplib stream whose reads stop at a deadline: the request
// line and headers must have arrived by the head deadline, the whole request (body included) by
// the request deadline. Reads go through a buffer of its own, so bytes a client sent ahead (a
// second request on a kept-alive connection) are kept for the next request. Writes are bounded
// per write only. Used by one serving thread at a time.

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstddef>

namespace brindo::net {

class DeadlineStream final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;

  DeadlineStream(int fd, std::chrono::milliseconds read_timeout,
                 std::chrono::milliseconds write_timeout);

  // Starts the budget of the next request.
  void start_request(Clock::time_point head_deadline, Clock::time_point request_deadline);
  // Waits up to `idle` (and never past the head deadline) for the next request to begin: true
  // when bytes, or the end of the stream, can be read.
  bool wait_for_request(std::chrono::milliseconds idle);
  // True once a read failed because the request's budget ran out.
  bool ran_out() const { return ran_out_; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return fd_; }

 private:
  Clock::time_point deadline() const;
  // Polls for `events` up to `limit`, bounded by the deadline when `reading`.
  bool wait(short events, std::chrono::milliseconds limit, bool reading) const;
  // Notes the bytes handed out while the head is still coming, to see where it ends.
  void watch_head(const char* data, std::size_t size);

  int fd_;
  std::chrono::milliseconds read_timeout_;
  std::chrono::milliseconds write_timeout_;
  Clock::time_point head_deadline_{};
  Clock::time_point request_deadline_{};
  bool head_done_ = false;
  std::uint32_t last_four_ = 0;  // the last four head bytes handed out
  mutable bool ran_out_ = false;
  std::array<char, 8192> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace brindo::net
