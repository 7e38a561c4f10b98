#pragma once
// The desktop process's malloc heap. A long list's rows and its answer text take tens of
// megabytes for a moment; glibc keeps what is freed in the arena of the thread that used it
// (one arena per thread, up to eight per core), for that thread's next allocation, and the
// program would hold it for good: at 100,000 tasks about 90 MiB of the process's 280 after
// every view was visited.

#include <functional>
#include <memory>

#include "shell/shell_clock.h"

namespace brindo {

// Two arenas in all (the main one and one more) for every thread, so that freed memory is
// shared instead of held per thread. Called before any thread starts.
void limit_malloc_arenas();

// Gives the memory that a burst of commands left free back to the system once the commands
// have been quiet for a second.
class IdleTrim {
 public:
  // `trim` gives the free memory back; malloc_trim(0) when empty.
  explicit IdleTrim(const ShellClock& clock, std::function<void()> trim = {});

  // A command ended. Any thread.
  void note_activity() { activity_->post(); }

  // The thread body: after activity, waits for a quiet second (each new activity starts the
  // second again), then trims once; until the clock stops.
  void run();

 private:
  const ShellClock& clock_;
  std::function<void()> trim_;
  std::unique_ptr<Signal> activity_;
};

}  // namespace brindo
