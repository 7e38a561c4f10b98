#pragma once
// A switch that stops the work of other threads: once flipped it stays flipped, and every wake
// registered with it runs at once, so that a thread blocked in a transfer gets back to its checks
// without waiting for its next timeout.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace brindo {

class StopSwitch {
 public:
  StopSwitch() = default;
  StopSwitch(const StopSwitch&) = delete;
  StopSwitch& operator=(const StopSwitch&) = delete;

  // Flips the switch and runs every registered wake (on this thread). Any thread; again does
  // nothing.
  void flip();
  bool flipped() const;

  // Runs `wake` when the switch flips while the returned registration lives; `wake` must be safe
  // to call from any thread. When the switch has already flipped, `wake` is not kept: the caller
  // checks flipped() after registering.
  class Registration {
   public:
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration();

   private:
    friend class StopSwitch;
    Registration(StopSwitch& owner, std::uint64_t id) : owner_(owner), id_(id) {}
    StopSwitch& owner_;
    std::uint64_t id_;
  };
  [[nodiscard]] std::unique_ptr<Registration> on_flip(std::function<void()> wake);

 private:
  mutable std::mutex mutex_;
  bool flipped_ = false;
  std::uint64_t next_id_ = 0;
  std::map<std::uint64_t, std::function<void()>> wakes_;
};

}  // namespace brindo
