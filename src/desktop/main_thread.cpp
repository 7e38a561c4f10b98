/*
 * Work crosses to the main loop as heap-allocated functions run by GLib's default context, while
 * call() blocks on a future for the status. The mutex-guarded set of waiting calls settles who
 * answers: the posted work or set_running(false), whichever takes the call out first. A call taken
 * out by the loop's end never has its work run.
 */
#include "desktop/main_thread.h"

#include <glib.h>

#include <memory>

#include "core/base/check.h"

namespace brindo {
namespace {

gboolean run_posted(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void drop_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

bool MainThread::is_current() const {
  const bool current = std::this_thread::get_id() == id_;
  BRINDO_CHECK(current || !g_main_context_is_owner(g_main_context_default()));
  return current;
}

void MainThread::set_running(bool running) {
  std::set<std::shared_ptr<Waiting>> left;
  {
    std::lock_guard lock(calls_->mutex);
    calls_->running = running;
    if (!running) left.swap(calls_->waiting);
  }
  for (const auto& call : left) (void)call->answer(fail("the desktop's event loop has ended"));
}

void MainThread::post(std::function<void()> work) const {
  // At this priority, not the lower one usual for idle sources, redraws do not hold the work back.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(work)),
                  drop_posted);
}

Status MainThread::call(const std::function<Status()>& work) const {
  if (is_current()) return work();
  auto waiting = std::make_shared<Waiting>();
  auto result = waiting->done.get_future();
  {
    std::lock_guard lock(calls_->mutex);
    // Tested under the same lock as the insert, so a loop that ends now either refuses this call
    // or finds it in the set.
    if (!calls_->running) return fail("the desktop's event loop is not running");
    calls_->waiting.insert(waiting);
  }
  post([calls = calls_, waiting, work] {
    {
      std::lock_guard lock(calls->mutex);
      // Gone: the loop's end answered it already.
      if (calls->waiting.erase(waiting) == 0) return;
    }
    (void)waiting->answer(work());
  });
  return result.get();
}

}  // namespace brindo
