#pragma once
// One accepted connection seen as an httplib stream whose reads stop at a deadline: the httplib
// face of DeadlineSocket (deadline_socket.h), which holds the deadlines, the read buffer and the
// waiting. Used by one serving thread at a time.

#include <httplib.h>

#include <chrono>
#include <string>
#include <utility>

#include "net/deadline_socket.h"

namespace brindo::net {

class DeadlineStream final : public httplib::Stream {
 public:
  using Clock = DeadlineSocket::Clock;

  // `ahead`: bytes already read from the connection, which the reads give first.
  DeadlineStream(int fd, std::chrono::milliseconds read_timeout,
                 std::chrono::milliseconds write_timeout, std::string ahead = {})
      : socket_(fd, read_timeout, write_timeout, std::move(ahead)) {}

  // Starts the budget of the next request (DeadlineSocket::start_request).
  void start_request(Clock::time_point head_deadline, Clock::time_point request_deadline,
                     std::chrono::milliseconds reply = {}) {
    socket_.start_request(head_deadline, request_deadline, reply);
  }
  void set_body_pace(Pace pace) { socket_.set_body_pace(pace); }
  void set_reply_pace(Pace pace) { socket_.set_reply_pace(pace); }
  void set_stall(std::chrono::milliseconds stall) { socket_.set_stall(stall); }
  // True once a read or a write failed because the request's budget ran out.
  bool ran_out() const { return socket_.ran_out(); }
  // True once the request's head went past its bounds (deadline_socket.h).
  bool head_cut() const { return socket_.head_cut(); }
  // The bytes read from the connection and not yet handed out, taken out of the buffer.
  std::string take_unread() { return socket_.take_unread(); }

  bool is_readable() const override { return socket_.is_readable(); }
  bool is_writable() const override { return socket_.is_writable(); }
  ssize_t read(char* ptr, size_t size) override { return socket_.read(ptr, size); }
  // What is written from now on is dropped, as if sent: the answer of a request parked instead.
  void drop_writes() { dropping_writes_ = true; }

  ssize_t write(const char* ptr, size_t size) override {
    return dropping_writes_ ? static_cast<ssize_t>(size) : socket_.write(ptr, size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_.fd(); }

 private:
  DeadlineSocket socket_;
  bool dropping_writes_ = false;
};

}  // namespace brindo::net
