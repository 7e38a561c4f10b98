#pragma once
// The answers to later starts of the program that the running one took (a plain start showing
// its main window, a link, --capture). Each goes back only after a while: a `brindo --quit` run
// just before a start can reach the program after it, the two starting at their own pace on a
// busy machine, and a quit asked meanwhile turns the answer into "the program is ending", so that
// the start waits for the end and opens a window of its own instead of ending with nothing
// shown. A start is held for as long as it took to reach the program (from its process's start),
// within bounds: a quit started before it is unlikely to take longer than that again.

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace brindo {

// The environment variable in which a start tells the running program when its process started
// (CLOCK_BOOTTIME microseconds), sent with its command line.
inline constexpr const char* kStartedAtVariable = "BRINDO_STARTED_AT";

// When this process started, on CLOCK_BOOTTIME in microseconds (from /proc/self/stat); 0 when
// it cannot be read.
std::int64_t process_started_at_us();

// How long to hold a start whose process started at `started_at_us` (0: unknown), handled at
// `now_us` (both CLOCK_BOOTTIME microseconds): the time it took to get here, at least 1 s and at
// most 10 s.
std::chrono::milliseconds start_settle_time(std::int64_t started_at_us, std::int64_t now_us);

// CLOCK_BOOTTIME now, in microseconds.
std::int64_t boot_time_now_us();

// Held answers, on the GLib main loop of the thread that holds them. Each goes back with the
// status `status_now` gives when it goes: 0, or that the program is ending.
class HeldStarts {
 public:
  explicit HeldStarts(std::function<int()> status_now) : status_now_(std::move(status_now)) {}
  HeldStarts(const HeldStarts&) = delete;
  HeldStarts& operator=(const HeldStarts&) = delete;
  ~HeldStarts() { answer_all(); }

  // Keeps `line` (a reference of its own) and answers it after `time`.
  void hold(GApplicationCommandLine* line, std::chrono::milliseconds time);
  // Answers every start still held, now.
  void answer_all();

 private:
  struct Held {
    HeldStarts* owner = nullptr;
    GApplicationCommandLine* line = nullptr;
    guint source = 0;
  };
  static gboolean on_settled(gpointer data);
  void answer(Held& held) const;

  std::function<int()> status_now_;
  std::vector<std::unique_ptr<Held>> held_;
};

}  // namespace brindo
