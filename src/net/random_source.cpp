/*
 * Draws bytes from the kernel in a loop, because getrandom() may deliver fewer than asked for or
 * be interrupted by a signal.
 */
#include "net/random_source.h"

#include <sys/random.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace brindo {
namespace {

class SystemRandom final : public RandomSource {
 public:
  Status fill(std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    // An empty span succeeds without a system call.
    while (done < out.size()) {
      const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail("no randomness: " + std::generic_category().message(errno));
      }
      done += static_cast<std::size_t>(n);
    }
    return {};
  }
};

}  // namespace

RandomSource& system_random() {
  static SystemRandom source;
  return source;
}

}  // namespace brindo
