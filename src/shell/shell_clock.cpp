#include "shell/shell_clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace brindo {
class SystemShellSignal;

// What the clock, its signals and its threads share; the last of them frees it.
struct SystemShellClockState {
  std::mutex mutex;
  // Sleeps wait on it; the end of a thread is told on it.
  std::condition_variable changed;
  std::atomic<bool> stopping{false};
  // Threads started by try_spawn that have not ended (guarded by mutex).
  std::size_t running = 0;
  // The live signals, woken by stop() (guarded by mutex).
  std::set<SystemShellSignal*> signals;
};

class SystemShellSignal final : public Signal {
 public:
  explicit SystemShellSignal(std::shared_ptr<SystemShellClockState> clock)
      : clock_(std::move(clock)) {
    std::lock_guard lock(clock_->mutex);
    clock_->signals.insert(this);
  }
  ~SystemShellSignal() override {
    std::lock_guard lock(clock_->mutex);
    clock_->signals.erase(this);
  }
  SystemShellSignal(const SystemShellSignal&) = delete;
  SystemShellSignal& operator=(const SystemShellSignal&) = delete;

  void post() override {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    ready_.notify_one();
  }

  bool wait_until(MonotonicClock::TimePoint deadline) override {
    std::unique_lock lock(mutex_);
    auto until = std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            deadline.time_since_epoch()));
    ready_.wait_until(lock, until, [this] { return count_ > 0 || clock_->stopping; });
    if (count_ == 0) return false;
    --count_;
    return true;
  }

  std::size_t drain() override {
    std::lock_guard lock(mutex_);
    std::size_t taken = count_;
    count_ = 0;
    return taken;
  }

  // Ends the waits once the clock stops: taken under the signal's lock, so a wait that has just
  // found the clock running is already waiting when this comes.
  void wake() {
    std::lock_guard lock(mutex_);
    ready_.notify_all();
  }

 private:
  std::shared_ptr<SystemShellClockState> clock_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::size_t count_ = 0;
};

SystemShellClock::SystemShellClock() : state_(std::make_shared<SystemShellClockState>()) {}

SystemShellClock::~SystemShellClock() = default;

MonotonicClock::TimePoint SystemShellClock::now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

void SystemShellClock::sleep_for(Duration d) const {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, d, [this] { return state_->stopping.load(); });
}

const WallClock& SystemShellClock::wall() const { return SystemClock::instance(); }

std::unique_ptr<Signal> SystemShellClock::make_signal() const {
  return std::make_unique<SystemShellSignal>(state_);
}

void ShellClock::spawn(std::function<void()> body) const {
  if (!try_spawn(std::move(body))) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

Status SystemShellClock::try_spawn(std::function<void()> body) const {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->running;
  }
  try {
    std::thread([state = state_, body = std::move(body)]() mutable {
      // What the body holds goes before the thread counts as ended.
      {
        std::function<void()> work = std::move(body);
        work();
      }
      std::lock_guard lock(state->mutex);
      --state->running;
      state->changed.notify_all();
    }).detach();
  } catch (const std::system_error& e) {
    std::lock_guard lock(state_->mutex);
    --state_->running;
    return fail(e.code().message());
  }
  return {};
}

std::size_t SystemShellClock::stop(std::chrono::milliseconds bound) const {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  for (SystemShellSignal* signal : state_->signals) signal->wake();
  state_->changed.notify_all();
  state_->changed.wait_for(lock, bound, [this] { return state_->running == 0; });
  return state_->running;
}

bool SystemShellClock::stopping() const { return state_->stopping; }

const SystemShellClock& SystemShellClock::instance() {
  static const SystemShellClock clock;
  return clock;
}

}  // namespace brindo
