#pragma once
// The connections of a server that wait for a request's head, all watched by one thread (epoll):
// a connection costs a socket and the bytes it has sent until its head is whole, and only then
// is it handed to a serving thread. So clients that trickle their heads, or connect and keep
// silent, hold no serving thread however many they are.
//
// A head that declares a small body waits for that body too (kBodyWithHead).
//
// Bounds: at most `most_connections` wait at once (one more is closed as soon as it is taken,
// so it is refused rather than left in the listen queue), together holding at most `most_bytes`
// of unfinished heads (a connection whose head would go past that is closed), each for at most
// `head` from the moment the server began waiting for its request. A head is handed over once
// its empty line has come, or once it is past the bounds of deadline_socket.h (a request line
// past the whole head's bound, another line past a line's bound, or the head past its bound),
// so that the serving thread refuses it, or once the client has ended its side after sending
// something; a connection that ends or fails before sending anything, or runs out of time, is
// closed.
//
// It also closes the connections a serving thread refused: what their clients still send is
// read and dropped for a short while first (drain_and_close), so that a serving thread never
// waits for that. They count among the waiting connections.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace brindo::net {

// What a request parked by its handler keeps while its connection waits without a thread
// (HeadWaiter::park): whoever has news for it calls wake(), and the request is served again.
// Let go once the request has ended, whatever ended it (the client closing its connection too).
class ParkedState {
 public:
  virtual ~ParkedState() = default;
  // Has the parked request served again soon. Any thread; a wake that comes while the request
  // is not parked (before it is, or while it is being served again) is kept for its next park,
  // which then ends at once.
  void wake();

 private:
  friend class HeadWaiter;
  // Called by the waiting thread: true (and nothing kept) when a wake came since the last
  // detach; else `on_wake` is what wake() calls from now on.
  bool attach(std::function<void()> on_wake);
  void detach();

  std::mutex mutex_;
  bool woken_ = false;
  std::function<void()> on_wake_;
};

// A connection whose request's head has come (or is past its bounds), and what was read of it.
struct WaitingConnection {
  using Clock = std::chrono::steady_clock;

  int fd = -1;
  // Read from the socket and not yet used: the head, or the start of it, and whatever the
  // client sent after it.
  std::string bytes;
  // When the server began waiting for this request: its budget counts from there.
  Clock::time_point start{};
  // Requests answered on this connection before this one.
  std::size_t answered = 0;
  // Set when the request was parked before (HeadWaiter::park): served again with its state.
  std::shared_ptr<ParkedState> parked;
  // The request's whole body is among `bytes` (a small body waits with its head).
  bool body_in_hand = false;
};

// The largest body that waits with its head: a request whose head declares no more (by
// Content-Length, without Transfer-Encoding or Expect) is handed over once its body has come too,
// within the head's time. So a client that trickles a small body holds no serving thread
// either, and one that sent it whole is read at once.
inline constexpr std::size_t kBodyWithHead = std::size_t{64} << 10;

// The length of the body that waits with the head `head` (up to its empty line): the declared
// one when it is at most `most` bytes and nothing else may come of the body; none otherwise
// (also when the head declares no length).
std::optional<std::size_t> body_with_head(std::string_view head, std::size_t most = kBodyWithHead);

// Follows a head as its bytes come: ready once its empty line has come or it is past the bounds
// of deadline_socket.h, a request line being allowed as much as the whole head.
class HeadScan {
 public:
  // Looks at the next bytes of the head; true once it is ready (then the rest is not looked at).
  bool add(std::string_view more);
  bool ready() const { return ready_; }
  // The bytes looked at: the head's once it is ready at its empty line.
  std::size_t size() const { return size_; }
  // Ready at its empty line, not at a bound.
  bool whole() const { return whole_; }

 private:
  std::size_t size_ = 0;  // bytes looked at
  std::size_t line_ = 0;  // of them, those of the line not yet ended
  std::uint32_t last_three_ = 0;
  bool in_request_line_ = true;
  bool ready_ = false;
  bool whole_ = false;
};

class HeadWaiter {
 public:
  using Clock = WaitingConnection::Clock;
  using Ready = std::function<void(WaitingConnection)>;

  struct Limits {
    std::size_t most_connections = 4096;
    std::size_t most_bytes = std::size_t{64} << 20;
    std::chrono::milliseconds head{10000};
    // The largest body that waits with its head (body_with_head).
    std::size_t body_with_head = kBodyWithHead;
  };

  // Accepts on the listening socket `listen_fd` (not owned) and calls `ready` on the waiting
  // thread with every connection whose head has come; `ready` owns the connection from then on.
  HeadWaiter(int listen_fd, Limits limits, Ready ready);
  HeadWaiter(const HeadWaiter&) = delete;
  HeadWaiter& operator=(const HeadWaiter&) = delete;
  ~HeadWaiter();

  // Accepts and watches connections on the calling thread until stop(); the connections still
  // waiting then are closed. False when the listening socket failed or nothing could be set up.
  // Returns at once after an earlier stop().
  bool run();
  // Makes run() return; may be called from any thread, also before run().
  void stop();

  // Takes back a kept-alive connection after its answer, to wait for its next request, whose
  // first byte must come within `idle` (and its head within the head bound). Any thread; a
  // connection given back after stop() is closed.
  void give_back(WaitingConnection connection, std::chrono::milliseconds idle);
  // Takes a connection whose request a handler parked (connection.parked set, connection.bytes
  // its request again): it waits without a thread until its state is woken or `until` passes,
  // and is then handed to `ready` again, as a request whose head has come; a client that ends
  // its side or fails meanwhile has its connection closed and its state let go at once. Parked
  // connections count among the waiting ones, but their bytes do not. Any thread; after stop(),
  // or with every place taken, it is closed.
  void park(WaitingConnection connection, Clock::time_point until);
  // Takes a connection whose last answer has been written, to close it once its client has
  // ended its side, has sent a further `most_bytes` (read and dropped), or `longest` has passed:
  // closed at once, its answer may be lost to the reset that unread bytes cause. Its sending
  // side is shut at once. Any thread; after stop(), or with every place taken, it is closed.
  void drain_and_close(int fd, std::chrono::milliseconds longest = std::chrono::seconds(2),
                       std::size_t most_bytes = std::size_t{1} << 20);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Raises this process's soft limit of open files to its hard limit (once; later calls do
// nothing) and gives the soft limit then in force.
std::size_t raise_open_file_limit();

}  // namespace brindo::net
