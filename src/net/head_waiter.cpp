#include "net/head_waiter.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "net/deadline_socket.h"

namespace brindo::net {
namespace {

// "\n\r\n": a line end followed by the empty line that ends a head.
constexpr std::uint32_t kLineEndThenEmptyLine = 0x0a0d0a;

void set_blocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return;
  ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

// Small answers go out at once rather than waiting for the client's acknowledgement of the
// previous segment (up to 40 ms on Linux).
void send_without_delay(int fd) {
  int yes = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
}

// What the socket holds now, into `scratch`, as recv gives it (not cut short by a signal).
ssize_t receive(int fd, std::vector<char>& scratch) {
  ssize_t n;
  do {
    n = ::recv(fd, scratch.data(), scratch.size(), 0);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

bool HeadScan::add(std::string_view more) {
  for (const char c : more) {
    if (ready_) break;
    const auto byte = static_cast<unsigned char>(c);
    ++size_;
    last_three_ = ((last_three_ << 8) | byte) & 0xffffff;
    if (byte == '\n') {
      ready_ = whole_ = !in_request_line_ && last_three_ == kLineEndThenEmptyLine;
      in_request_line_ = false;
      line_ = 0;
    } else {
      ++line_;
    }
    if (size_ > kLongestHead || (!in_request_line_ && line_ > kLongestHeadLine)) ready_ = true;
  }
  return ready_;
}

std::optional<std::size_t> body_with_head(std::string_view head, std::size_t most) {
  const auto lower = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  std::optional<std::size_t> length;
  std::size_t lengths = 0;
  for (std::size_t start = head.find('\n'); start != std::string_view::npos;) {
    ++start;
    const std::size_t end = std::min(head.find('\n', start), head.size());
    std::string_view line = head.substr(start, end - start);
    start = end < head.size() ? end : std::string_view::npos;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = lower(line.substr(0, colon));
    // A body sent in chunks has no length up front; one sent after a "100 Continue" would
    // never come while the head waits.
    if (name == "transfer-encoding" || name == "expect") return std::nullopt;
    if (name != "content-length") continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.remove_suffix(1);
    std::size_t n = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || ptr != value.data() + value.size()) return std::nullopt;
    length = n;
    ++lengths;
  }
  if (lengths != 1 || *length > most) return std::nullopt;
  return length;
}

void ParkedState::wake() {
  std::function<void()> on_wake;
  {
    const std::lock_guard lock(mutex_);
    if (!on_wake_) {
      woken_ = true;
      return;
    }
    on_wake = on_wake_;
  }
  on_wake();
}

bool ParkedState::attach(std::function<void()> on_wake) {
  const std::lock_guard lock(mutex_);
  if (std::exchange(woken_, false)) return true;
  on_wake_ = std::move(on_wake);
  return false;
}

void ParkedState::detach() {
  const std::lock_guard lock(mutex_);
  on_wake_ = nullptr;
}

struct HeadWaiter::Impl {
  struct Waiting {
    WaitingConnection connection;
    HeadScan scan;
    Clock::time_point deadline{};
    // For a connection being drained before its close: the bytes it may still send.
    std::optional<std::size_t> drain_left;
    // For a parked request: its number among the parked ones (0: not parked).
    std::uint64_t parked_id = 0;
    // Once the head is whole: the bytes to wait for, its body's with it.
    std::optional<std::size_t> want;
  };

  // True once the waiting head `w` may be handed over: its head ready and the body that waits
  // with it in too (then marked in hand).
  bool complete(Waiting& w) const {
    if (!w.scan.ready()) return false;
    if (!w.scan.whole()) return true;
    if (!w.want) {
      const std::size_t head = w.scan.size();
      const auto body = body_with_head(std::string_view(w.connection.bytes).substr(0, head),
                                       limits.body_with_head);
      w.want = head + body.value_or(0);
      w.connection.body_in_hand = body.has_value();
    }
    return w.connection.bytes.size() >= *w.want;
  }

  // A connection handed back by a serving thread: to wait for its next request, to drain, or
  // parked until a time.
  struct Given {
    WaitingConnection connection;
    std::chrono::milliseconds idle{0};
    std::optional<std::size_t> drain_bytes;
    std::optional<Clock::time_point> parked_until;
  };

  Impl(int listen, Limits l, Ready r) : listen_fd(listen), limits(l), ready(std::move(r)) {}

  int listen_fd;
  Limits limits;
  Ready ready;
  int epoll_fd = -1;
  int wake_fd = -1;
  // Kept open so that, with every descriptor taken, a connection can still be taken and closed
  // instead of staying in the listen queue.
  int spare_fd = -1;
  std::unordered_map<int, Waiting> waiting;
  std::set<std::pair<Clock::time_point, int>> deadlines;
  std::size_t held_bytes = 0;

  std::unordered_map<std::uint64_t, int> parked;  // the parked connections by their number
  std::uint64_t last_parked_id = 0;

  std::mutex mutex;  // guards what follows
  bool stopped = false;
  std::vector<Given> given_back;
  std::vector<std::uint64_t> woken;  // parked requests to serve again

  // Any thread: serves the parked request `id` again, when it is still parked.
  void wake_parked(std::uint64_t id) {
    const std::lock_guard lock(mutex);
    if (stopped) return;
    woken.push_back(id);
    wake();
  }

  // Takes a connection from a serving thread, for the waiting thread; closes it once stopped.
  void take(Given given) {
    const int fd = given.connection.fd;
    {
      const std::lock_guard lock(mutex);
      if (!stopped) {
        given_back.push_back(std::move(given));
        wake();
        return;
      }
    }
    ::close(fd);
  }

  void wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd, &one, sizeof one);
  }

  void set_deadline(int fd, Waiting& w, Clock::time_point deadline) {
    deadlines.erase({w.deadline, fd});
    w.deadline = deadline;
    deadlines.emplace(deadline, fd);
  }

  // Stops watching `fd` and gives back what it held; the Waiting entry is gone afterwards.
  WaitingConnection forget(int fd) {
    const auto it = waiting.find(fd);
    WaitingConnection connection = std::move(it->second.connection);
    deadlines.erase({it->second.deadline, fd});
    if (const std::uint64_t id = it->second.parked_id; id != 0) {
      parked.erase(id);
      connection.parked->detach();
    } else {
      held_bytes -= connection.bytes.size();
    }
    waiting.erase(it);
    ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, fd, nullptr);
    return connection;
  }

  void drop(int fd) {
    forget(fd);
    ::close(fd);
  }

  void hand_over(WaitingConnection connection) {
    set_blocking(connection.fd, true);
    ready(std::move(connection));
  }

  // Watches `fd` for what it sends; false, having closed it, when every place is taken or
  // epoll refuses it.
  bool start_watching(int fd) {
    if (waiting.size() >= limits.most_connections) {
      ::close(fd);
      return false;
    }
    set_blocking(fd, false);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &event) != 0) {
      ::close(fd);
      return false;
    }
    return true;
  }

  // Starts watching a connection for its head, whose first byte must come within `idle`.
  void watch(WaitingConnection connection, std::chrono::milliseconds idle) {
    Waiting ahead;
    ahead.connection = std::move(connection);
    ahead.scan.add(ahead.connection.bytes);
    if (complete(ahead)) return hand_over(std::move(ahead.connection));
    connection = std::move(ahead.connection);
    const int fd = connection.fd;
    if (!start_watching(fd)) return;
    const Clock::time_point deadline =
        connection.start + (connection.bytes.empty() ? std::min(idle, limits.head) : limits.head);
    held_bytes += connection.bytes.size();
    Waiting& w = waiting[fd];
    w.connection = std::move(connection);
    w.scan = ahead.scan;
    w.want = ahead.want;
    set_deadline(fd, w, deadline);
  }

  // Watches a parked request's connection until its state is woken or `until` passes.
  void park(WaitingConnection connection, Clock::time_point until) {
    const int fd = connection.fd;
    if (!start_watching(fd)) return;
    const std::uint64_t id = ++last_parked_id;
    std::shared_ptr<ParkedState> state = connection.parked;
    Waiting& w = waiting[fd];
    w.connection = std::move(connection);
    w.parked_id = id;
    set_deadline(fd, w, until);
    parked.emplace(id, fd);
    if (state->attach([this, id] { wake_parked(id); })) serve_again(fd);
  }

  // Hands a parked request to a serving thread again, its budget counted from now.
  void serve_again(int fd) {
    WaitingConnection connection = forget(fd);
    connection.start = Clock::now();
    hand_over(std::move(connection));
  }

  // Drops what a refused connection still sends until it ends, sends `most_bytes` or `longest`
  // has passed, then closes it.
  void drain(int fd, std::chrono::milliseconds longest, std::size_t most_bytes) {
    if (!start_watching(fd)) return;
    Waiting& w = waiting[fd];
    w.connection.fd = fd;
    w.drain_left = most_bytes;
    set_deadline(fd, w, Clock::now() + longest);
  }

  void drain_from(int fd, Waiting& w, std::vector<char>& scratch) {
    const ssize_t n = receive(fd, scratch);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0 || static_cast<std::size_t>(n) >= *w.drain_left) return drop(fd);
    *w.drain_left -= static_cast<std::size_t>(n);
  }

  void accept_waiting() {
    // A bounded number at a time, so that the connections already waiting are read in between.
    for (int i = 0; i < 256; ++i) {
      const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if ((errno == EMFILE || errno == ENFILE) && spare_fd >= 0) {
          ::close(spare_fd);
          const int refused = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
          if (refused >= 0) ::close(refused);
          spare_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
          continue;
        }
        return;
      }
      send_without_delay(fd);
      watch(WaitingConnection{fd, {}, Clock::now(), 0, nullptr}, limits.head);
    }
  }

  // A parked request's client may only end its side or fail (both close it), or send its next
  // request early, which waits with it within the bound of a head.
  void read_parked(int fd, Waiting& w, std::vector<char>& scratch) {
    const ssize_t n = receive(fd, scratch);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0 || w.connection.bytes.size() + static_cast<std::size_t>(n) > 2 * kLongestHead)
      return drop(fd);
    w.connection.bytes.append(scratch.data(), static_cast<std::size_t>(n));
  }

  void read_from(int fd, std::vector<char>& scratch) {
    Waiting& w = waiting.at(fd);
    if (w.drain_left) return drain_from(fd, w, scratch);
    if (w.parked_id != 0) return read_parked(fd, w, scratch);
    const ssize_t n = receive(fd, scratch);
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK) drop(fd);
      return;
    }
    if (n == 0) {
      // The client ended its side: what it sent is the whole of this request.
      if (w.connection.bytes.empty()) return drop(fd);
      return hand_over(forget(fd));
    }
    const std::string_view more(scratch.data(), static_cast<std::size_t>(n));
    if (w.connection.bytes.empty()) set_deadline(fd, w, w.connection.start + limits.head);
    w.connection.bytes.append(more);
    held_bytes += more.size();
    if (!w.scan.ready()) w.scan.add(more);
    if (complete(w)) return hand_over(forget(fd));
    if (held_bytes > limits.most_bytes) drop(fd);
  }

  void close_timed_out() {
    const Clock::time_point now = Clock::now();
    while (!deadlines.empty() && deadlines.begin()->first <= now) {
      const int fd = deadlines.begin()->second;
      if (waiting.at(fd).parked_id != 0) {
        serve_again(fd);  // its hold is over
      } else {
        drop(fd);
      }
    }
  }

  // Takes the connections given back since the last look; false once stopped.
  bool take_given_back() {
    std::uint64_t wakes = 0;
    [[maybe_unused]] const ssize_t n = ::read(wake_fd, &wakes, sizeof wakes);
    std::vector<Given> taken;
    std::vector<std::uint64_t> to_serve;
    {
      const std::lock_guard lock(mutex);
      if (stopped) return false;
      taken.swap(given_back);
      to_serve.swap(woken);
    }
    for (const std::uint64_t id : to_serve)
      if (const auto it = parked.find(id); it != parked.end()) serve_again(it->second);
    for (Given& given : taken) {
      if (given.parked_until) {
        park(std::move(given.connection), *given.parked_until);
      } else if (given.drain_bytes) {
        drain(given.connection.fd, given.idle, *given.drain_bytes);
      } else {
        watch(std::move(given.connection), given.idle);
      }
    }
    return true;
  }

  int next_timeout() const {
    if (deadlines.empty()) return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadlines.begin()->first - Clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60000));
  }

  bool run() {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_fd;
    if (::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, wake_fd, &event) != 0) return false;
    event.data.fd = listen_fd;
    if (::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, listen_fd, &event) != 0) return false;
    set_blocking(listen_fd, false);
    std::vector<char> scratch(std::size_t{16} << 10);
    std::array<epoll_event, 256> events{};
    bool ok = true;
    for (bool running = true; running;) {
      const int n =
          ::epoll_wait(epoll_fd, events.data(), static_cast<int>(events.size()), next_timeout());
      if (n < 0 && errno != EINTR) {
        ok = false;
        break;
      }
      for (int i = 0; i < n && running; ++i) {
        const int fd = events[static_cast<std::size_t>(i)].data.fd;
        if (fd == wake_fd) {
          running = take_given_back();
        } else if (fd == listen_fd) {
          if ((events[static_cast<std::size_t>(i)].events & EPOLLERR) != 0) ok = running = false;
          accept_waiting();
        } else if (waiting.contains(fd)) {
          read_from(fd, scratch);
        }
      }
      close_timed_out();
    }
    ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, listen_fd, nullptr);
    while (!waiting.empty()) drop(waiting.begin()->first);
    const std::lock_guard lock(mutex);
    stopped = true;
    for (const Given& given : given_back) ::close(given.connection.fd);
    given_back.clear();
    return ok;
  }
};

HeadWaiter::HeadWaiter(int listen_fd, Limits limits, Ready ready)
    : impl_(std::make_unique<Impl>(listen_fd, limits, std::move(ready))) {
  impl_->epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
  impl_->wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  impl_->spare_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

HeadWaiter::~HeadWaiter() {
  for (const int fd : {impl_->epoll_fd, impl_->wake_fd, impl_->spare_fd})
    if (fd >= 0) ::close(fd);
}

bool HeadWaiter::run() {
  if (impl_->epoll_fd < 0 || impl_->wake_fd < 0) return false;
  {
    const std::lock_guard lock(impl_->mutex);
    if (impl_->stopped) return true;
  }
  return impl_->run();
}

void HeadWaiter::stop() {
  {
    const std::lock_guard lock(impl_->mutex);
    impl_->stopped = true;
  }
  if (impl_->wake_fd >= 0) impl_->wake();
}

void HeadWaiter::give_back(WaitingConnection connection, std::chrono::milliseconds idle) {
  impl_->take(Impl::Given{std::move(connection), idle, std::nullopt, std::nullopt});
}

void HeadWaiter::park(WaitingConnection connection, Clock::time_point until) {
  impl_->take(Impl::Given{std::move(connection), {}, std::nullopt, until});
}

void HeadWaiter::drain_and_close(int fd, std::chrono::milliseconds longest,
                                 std::size_t most_bytes) {
  ::shutdown(fd, SHUT_WR);
  impl_->take(
      Impl::Given{WaitingConnection{fd, {}, Clock::now(), 0, nullptr}, longest, most_bytes, {}});
}

std::size_t raise_open_file_limit() {
  static const std::size_t limit = [] {
    rlimit limits{};
    if (::getrlimit(RLIMIT_NOFILE, &limits) != 0) return std::size_t{1024};
    if (limits.rlim_cur < limits.rlim_max) {
      limits.rlim_cur = limits.rlim_max;
      if (::setrlimit(RLIMIT_NOFILE, &limits) != 0) ::getrlimit(RLIMIT_NOFILE, &limits);
    }
    return static_cast<std::size_t>(std::min<rlim_t>(limits.rlim_cur, 1 << 20));
  }();
  return limit;
}

}  // namespace brindo::net
