#pragma once
// A listener for one exchange at a time on 127.0.0.1 at a port the system picks, polled without
// blocking (the browser sign-in's return address): the caller reads one request line and writes
// its answer itself, byte for byte. Reads go through the servers' DeadlineSocket, so a client
// that trickles or keeps silent is cut off at the read's deadline.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace brindo::net {

// One accepted connection; closed when the object goes away.
class LoopbackConnection {
 public:
  explicit LoopbackConnection(int fd) : fd_(fd) {}
  LoopbackConnection(LoopbackConnection&& other) noexcept;
  LoopbackConnection& operator=(LoopbackConnection&&) = delete;
  LoopbackConnection(const LoopbackConnection&) = delete;
  ~LoopbackConnection();

  // The bytes up to and including the first line feed, reading at most `limit` bytes and for
  // at most `deadline` in all. A read error, the deadline or the end of the stream ends the
  // read early; what arrived until then is the line. Never fails.
  std::string read_request_line(std::size_t limit, std::chrono::milliseconds deadline);

  // Sends `bytes`, giving up (silently) on an error or after `deadline`.
  void write(std::string_view bytes, std::chrono::milliseconds deadline);

 private:
  int fd_ = -1;
};

class LoopbackListener {
 public:
  // Binds 127.0.0.1:0 and switches the socket to non-blocking accepts. Fails with the system's
  // error text.
  [[nodiscard]] static Result<LoopbackListener> open();

  LoopbackListener(LoopbackListener&& other) noexcept;
  LoopbackListener& operator=(LoopbackListener&&) = delete;
  LoopbackListener(const LoopbackListener&) = delete;
  ~LoopbackListener();

  std::uint16_t port() const { return port_; }

  // A waiting connection, or nothing after `wait` passed without one. Fails with the system's
  // error text when accepting fails for another reason than nobody being there.
  [[nodiscard]] Result<std::optional<LoopbackConnection>> accept(std::chrono::milliseconds wait);

 private:
  LoopbackListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace brindo::net
