#pragma once
// One accepted connection whose reads stop at a deadline: the request line and headers must have
// arrived by the head deadline, the whole request (body included) by the request deadline. Reads
// go through a buffer of its own, so bytes a client sent ahead (a second request on a kept-alive
// connection) are kept for the next request, and may start with bytes read before (the head
// that the server's HeadWaiter gathered, head_waiter.h). A body may be held to a pace: past a
// grace, its bytes must keep up with a least rate or the read runs out. Each write takes what the
// socket takes now, waiting for room at most the write time-out and never past the reply's own
// deadline (counted from its first write), so a client that does not read its reply is cut off.
// Used by one serving thread at a time. The loopback servers' base, below the HTTP library:
// DeadlineStream (deadline_stream.h) gives it to httplib, and the sign-in listener reads through it
// directly.
//
// The head is bounded as it is read, because the reader above keeps a line whole until its end
// before it looks at its length: of one line, at most kLongestHeadLine + 1 bytes are handed out,
// of the whole head at most kLongestHead, and past either bound the head reads as ended (0). The
// one byte over lets the reader see the line is too long and refuse the request itself
// (httplib answers 414 for a request line, 400 for a header line).

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace brindo::net {

// The longest line of a request's head, its line end included (httplib's own bound).
inline constexpr std::size_t kLongestHeadLine = 8192;
// The longest head: request line and headers together, the empty line included.
inline constexpr std::size_t kLongestHead = std::size_t{64} << 10;

// The least pace of a request's body or of its answer: after `grace` from the end of the head
// (from the answer's first write), the bytes read (written) must keep up with
// `bytes_per_second` on average. A rate of 0 sets no pace. So a body or an answer that keeps
// moving has no bound on its whole time, while one that trickles is cut off.
struct Pace {
  std::size_t bytes_per_second = 0;
  std::chrono::milliseconds grace{0};
};

class DeadlineSocket {
 public:
  using Clock = std::chrono::steady_clock;

  // `ahead`: bytes already read from the connection, which the reads give first.
  DeadlineSocket(int fd, std::chrono::milliseconds read_timeout,
                 std::chrono::milliseconds write_timeout, std::string ahead = {});

  // Starts the budget of the next request: its head, its whole (body included; max: no bound
  // but the body's pace) and the reply, which must be written within `reply` of its first write
  // (0: no bound but the write time-out and the reply's pace).
  void start_request(Clock::time_point head_deadline, Clock::time_point request_deadline,
                     std::chrono::milliseconds reply = {});
  // Holds the bodies of the requests from now on to `pace`; the body being read too.
  void set_body_pace(Pace pace) { pace_ = pace; }
  // Holds the answers from now on to `pace`.
  void set_reply_pace(Pace pace) { reply_pace_ = pace; }
  // How long a write may wait for a client that acknowledges nothing, once a wait for room of
  // the write time-out has ended (0: not past that wait).
  void set_stall(std::chrono::milliseconds stall) { stall_ = stall; }
  // True once a read or a write failed because the request's budget ran out.
  bool ran_out() const { return ran_out_; }
  // True once the head went past a bound and the rest of it was read as its end: what the
  // client still sends is not this request's.
  bool head_cut() const { return head_cut_; }

  // True when bytes can be read now or arrive within the read time-out (and the deadline).
  bool is_readable() const;
  // True when the socket takes bytes within the write time-out.
  bool is_writable() const;
  // Up to `size` bytes, waiting for them within the read time-out and the deadline: the count,
  // 0 at the end of the stream or of a head cut at its bound, -1 on an error or when the wait
  // ran out.
  ssize_t read(char* ptr, size_t size);
  // Sends what the socket takes now of `size` bytes, once it takes any within the write time-out
  // and the reply's deadline: the count, or -1 (when the wait ran out too).
  ssize_t write(const char* ptr, size_t size);
  int fd() const { return fd_; }
  // The bytes read from the connection and not yet handed out (what the client sent after the
  // request), taken out of the buffer.
  std::string take_unread();

 private:
  // Where the current read must end: the head's or the request's deadline, the body's pace.
  Clock::time_point deadline() const;
  // Where the current write must end: the reply's deadline, its pace.
  Clock::time_point write_deadline() const;
  // Polls for `events` up to `limit`, bounded by `until`.
  bool wait(short events, std::chrono::milliseconds limit, Clock::time_point until) const;
  // How many of the `size` head bytes at `data` may be handed out within the head's bounds,
  // noting them to see where the head ends; sets head_cut_ at a bound.
  std::size_t admit_head(const char* data, std::size_t size);

  int fd_;
  std::chrono::milliseconds read_timeout_;
  std::chrono::milliseconds write_timeout_;
  Clock::time_point head_deadline_{};
  Clock::time_point request_deadline_{};
  std::chrono::milliseconds reply_budget_{0};
  Clock::time_point reply_deadline_ = Clock::time_point::max();  // set at the first write
  Clock::time_point reply_start_{};                              // the first write
  std::size_t reply_bytes_ = 0;                                  // written since
  Pace pace_;
  Pace reply_pace_;
  std::chrono::milliseconds stall_{0};
  Clock::time_point body_start_{};  // when the head had all been handed out
  std::size_t body_bytes_ = 0;      // bytes handed out after the head
  bool head_done_ = false;
  bool head_cut_ = false;
  std::uint32_t last_four_ = 0;  // the last four head bytes handed out
  std::size_t head_bytes_ = 0;   // head bytes handed out
  std::size_t line_bytes_ = 0;   // of them, those of the line not yet ended
  mutable bool ran_out_ = false;
  std::string buffer_;  // read from the connection; handed out up to begin_
  std::size_t begin_ = 0;
};

}  // namespace brindo::net
