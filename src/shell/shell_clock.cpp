#include "shell/shell_clock.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace brindo {
namespace {

class SystemSignal final : public Signal {
 public:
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
    if (!ready_.wait_until(lock, until, [this] { return count_ > 0; })) return false;
    --count_;
    return true;
  }

  std::size_t drain() override {
    std::lock_guard lock(mutex_);
    std::size_t taken = count_;
    count_ = 0;
    return taken;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::size_t count_ = 0;
};

}  // namespace

MonotonicClock::TimePoint SystemShellClock::now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

void SystemShellClock::sleep_for(Duration d) const { std::this_thread::sleep_for(d); }

const WallClock& SystemShellClock::wall() const { return SystemClock::instance(); }

std::unique_ptr<Signal> SystemShellClock::make_signal() const {
  return std::make_unique<SystemSignal>();
}

void ShellClock::spawn(std::function<void()> body) const {
  if (!try_spawn(std::move(body))) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

Status SystemShellClock::try_spawn(std::function<void()> body) const {
  try {
    std::thread(std::move(body)).detach();
  } catch (const std::system_error& e) {
    return fail(e.code().message());
  }
  return {};
}

const SystemShellClock& SystemShellClock::instance() {
  static const SystemShellClock clock;
  return clock;
}

}  // namespace brindo
