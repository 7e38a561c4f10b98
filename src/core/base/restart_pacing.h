#pragma once
// When to start something again that ended on its own (a page whose web process died, a program
// that crashed): at once when it had been up for a while, and at its first quick end; after
// further quick ends, following one another, a pause that doubles each time, so that one that
// dies at every start does not keep a core busy.

#include <chrono>
#include <optional>

namespace brindo {

class RestartPacing {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    // An end this long or longer after the thing came up counts as a plain end.
    std::chrono::milliseconds settled;
    // The pause after the first quick end; each further quick end doubles it.
    std::chrono::milliseconds first;
    std::chrono::milliseconds longest;
  };

  explicit RestartPacing(Limits limits) : limits_(limits) {}

  // It came up at `now` (the page loaded, the program started).
  void up(Clock::time_point now) { up_at_ = now; }

  // It ended at `now`: the pause before starting it again. Zero when it had been up for at least
  // `settled`, and at the first end that came sooner (or before it was up); for each further
  // quick end in a row, `first`, then twice the pause before, `longest` at most. Counts the
  // start that follows: it is down until up() again.
  std::chrono::milliseconds next(Clock::time_point now);

  // How many quick ends in a row the last next() counted, that one included (0 after a plain
  // end): a caller that must not try for ever stops past a number of its own.
  [[nodiscard]] int quick_ends_in_a_row() const { return quick_ends_; }

 private:
  Limits limits_;
  std::optional<Clock::time_point> up_at_;
  int quick_ends_ = 0;  // in a row
  std::chrono::milliseconds last_pause_{0};
};

}  // namespace brindo
