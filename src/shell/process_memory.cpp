#include "shell/process_memory.h"

#include <malloc.h>

#include <chrono>

namespace brindo {
namespace {

constexpr auto kQuiet = std::chrono::seconds(1);
// A wait for activity that has no end worth naming.
constexpr auto kForever = std::chrono::hours(24 * 365);

}  // namespace

// Called at the start, before any thread: glibc's warning about mallopt is for later calls.
void limit_malloc_arenas() { mallopt(M_ARENA_MAX, 2); }  // NOLINT(concurrency-mt-unsafe)

IdleTrim::IdleTrim(const ShellClock& clock, std::function<void()> trim)
    : clock_(clock),
      trim_(trim ? std::move(trim) : [] { malloc_trim(0); }),
      activity_(clock.make_signal()) {}

void IdleTrim::run() {
  while (!clock_.stopping()) {
    if (!activity_->wait_until(clock_.now() + kForever)) continue;
    while (!clock_.stopping() && activity_->wait_until(clock_.now() + kQuiet)) activity_->drain();
    if (clock_.stopping()) return;
    trim_();
  }
}

}  // namespace brindo
