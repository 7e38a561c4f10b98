/*
 * Serves MCP over two descriptors in a single loop. LineReader gathers input chunks in a buffer
 * and yields one line at a time; serve_lines checks and parses the line, passes it to the router
 * and writes any reply before asking for the next. Text that is not JSON is answered and the loop
 * goes on, while read errors, invalid UTF-8 and write errors end it.
 */
#include "mcp/stdio_transport.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "core/base/atomic_file.h"
#include "core/base/text.h"
#include "mcp/sorted_json.h"

namespace brindo {
namespace {

// Reads "\n"-ended lines from a descriptor; the last line may lack its "\n".
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line without its "\n" (and one "\r" before it), or nothing at the end of input.
  Result<std::optional<std::string>> next() {
    for (;;) {
      // Searching from `scanned_` skips bytes already known to hold no "\n" when a long line
      // arrives over many reads. One chunk may bring several lines; the rest wait in `buffer_`.
      if (std::size_t end = buffer_.find('\n', scanned_); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        scanned_ = 0;
        if (line.ends_with('\r')) line.pop_back();
        return line;
      }
      scanned_ = buffer_.size();
      // Input "a\nb" yields "a", then "b" from here, and the following call finds the buffer empty
      // and reports the end.
      if (at_end_) {
        if (buffer_.empty()) return std::optional<std::string>();
        std::string line = std::move(buffer_);
        buffer_.clear();
        scanned_ = 0;
        return line;
      }
      char chunk[8192];
      ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n < 0) {
        // A signal interrupted the read before any data came, so it is simply tried again.
        if (errno == EINTR) continue;
        return fail("reading standard input: " + std::generic_category().message(errno),
                    ErrorKind::kIo);
      }
      if (n == 0) at_end_ = true;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
  std::size_t scanned_ = 0;
  bool at_end_ = false;
};

Status write_reply(int fd, std::string_view bytes) {
  const int error =
      write_all(fd, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (error != 0)
    return fail("writing a reply: " + std::generic_category().message(error), ErrorKind::kIo);
  return {};
}

}  // namespace

Status serve_lines(int in, int out, RpcRouter& router) {
  LineReader reader(in);
  for (;;) {
    std::optional<std::string> line = BRINDO_TRY(reader.next());
    if (!line) return {};
    if (!is_valid_utf8(*line))
      return fail("reading standard input: stream did not contain valid UTF-8",
                  ErrorKind::kRefusedInput);
    if (trim_white_space(*line).empty()) continue;

    std::optional<Json> reply;
    if (Result<Json> message = parse_json(*line); message) {
      reply = router.handle(*message);
    } else {
      reply = parse_error_reply(message.error().full());
    }
    // Line breaks inside strings are escaped in the compact text, so the added "\n" is the only
    // one and ends the message.
    if (reply) BRINDO_TRY(write_reply(out, sorted_json_compact(*reply) + "\n"));
  }
}

}  // namespace brindo
