#pragma once
// Carrying work over to the GTK main loop. The thread that built the MainThread is the main
// thread; work posted from any thread runs there in posting order. call() runs the work at
// once on the main thread and otherwise waits for the loop to have run it; while the loop is
// not running (before run, after quit) it fails instead of waiting for ever, and a call still
// waiting when the loop ends fails then without its work being run.

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "core/base/error.h"

namespace brindo {

class MainThread {
 public:
  MainThread() : id_(std::this_thread::get_id()) {}

  // True on the main thread. The thread that turns GLib's default main context, which runs the
  // posted work, must be that thread (checked where checks run).
  bool is_current() const;
  // Marks whether the loop turns (set by the platform around its loop). Marking it ended fails
  // the calls still waiting for it.
  void set_running(bool running);

  // Runs `work` on the main thread after what is queued already. Any thread.
  void post(std::function<void()> work) const;

  // Runs `work` on the main thread and gives its status.
  [[nodiscard]] Status call(const std::function<Status()>& work) const;

 private:
  // A call waiting for the loop: answered once, by its work or by the loop's end.
  struct Waiting {
    std::promise<Status> done;
    std::atomic<bool> answered{false};
    bool answer(Status status) {
      if (answered.exchange(true)) return false;
      done.set_value(std::move(status));
      return true;
    }
  };

  // The calls waiting for the loop; shared with the work they posted, which may outlive this.
  struct Calls {
    std::mutex mutex;
    bool running = false;
    std::set<std::shared_ptr<Waiting>> waiting;
  };

  std::thread::id id_;
  std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
};

}  // namespace brindo
