#pragma once
// Carrying work over to the GTK main loop. The thread that built the MainThread is the main
// thread; work posted from any thread runs there in posting order. call() runs the work at
// once on the main thread and otherwise waits for the loop to have run it; while the loop is
// not running (before run, after quit) it fails instead of waiting for ever.

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "core/base/error.h"

namespace brindo {

class MainThread {
 public:
  MainThread() : id_(std::this_thread::get_id()) {}

  bool is_current() const { return std::this_thread::get_id() == id_; }
  // Marks whether the loop turns (set by the platform around its loop).
  void set_running(bool running) { running_ = running; }
  bool running() const { return running_; }

  // Runs `work` on the main thread after what is queued already. Any thread.
  void post(std::function<void()> work) const;

  // Runs `work` on the main thread and gives its status.
  [[nodiscard]] Status call(const std::function<Status()>& work) const {
    if (is_current()) return work();
    if (!running_) return fail("the desktop's event loop is not running");
    auto done = std::make_shared<std::promise<Status>>();
    auto result = done->get_future();
    post([done, work] { done->set_value(work()); });
    return result.get();
  }

 private:
  std::thread::id id_;
  std::atomic<bool> running_{false};
};

}  // namespace brindo
