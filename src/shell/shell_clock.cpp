#include "shell/shell_clock.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

namespace brindo {
class SystemShellSignal;

// What the clock and its signals share; the last of them frees it.
struct SystemShellClockState {
  explicit SystemShellClockState(std::stop_token token) : token(std::move(token)) {}
  // Ends every wait: taken under each signal's lock, so a wait that has just found the clock
  // running is already waiting when this comes.
  void stop();

  std::mutex mutex;
  // Sleeps wait on it.
  std::condition_variable changed;
  std::atomic<bool> stopping{false};
  // The live signals, woken at the stop (guarded by mutex).
  std::set<SystemShellSignal*> signals;
  std::stop_token token;
  // Made last, once the state can take the stop (the callback runs at once when the stop was
  // asked for already).
  std::optional<std::stop_callback<std::function<void()>>> on_stop;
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

void SystemShellClockState::stop() {
  std::lock_guard lock(mutex);
  stopping = true;
  for (SystemShellSignal* signal : signals) signal->wake();
  changed.notify_all();
}

SystemShellClock::SystemShellClock(std::stop_token stop)
    : state_(std::make_shared<SystemShellClockState>(std::move(stop))) {
  SystemShellClockState* state = state_.get();
  state_->on_stop.emplace(state_->token, [state] { state->stop(); });
}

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

bool SystemShellClock::stopping() const { return state_->stopping; }

}  // namespace brindo
