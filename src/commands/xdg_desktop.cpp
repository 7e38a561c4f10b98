/*
 * Carries out desktop actions by starting a helper process, printing a line or queueing an event.
 * Each opener gets a detached thread that waits for its end, and a shared count of running openers
 * lets wait_for_openers block until it is zero. Events have a lock of their own, so sending one
 * never waits for an opener to start.
 */
#include "commands/xdg_desktop.h"

#include <spawn.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "core/base/file_mode_mask.h"

extern char** environ;

namespace brindo {

struct XdgDesktop::Children {
  std::mutex lock;
  std::condition_variable ended;
  int running = 0;
};

XdgDesktop::XdgDesktop() : children_(std::make_shared<Children>()) {}

Status XdgDesktop::open(std::string_view target) {
  // The opener would read such a target as one of its options.
  if (target.empty() || target.front() == '-')
    return fail("nothing to open: " + std::string(target), ErrorKind::kRefusedInput);
  std::string program = "xdg-open";
  std::string argument(target);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  {
    // Held from the start to the count, so a waiter cannot see zero between the two.
    std::lock_guard hold(children_->lock);
    // The opener may start the user's browser or viewer: it gets the user's own file mode
    // mask, not the owner-only one of this program.
    const int error = with_file_mode_mask(original_file_mode_mask(), [&] {
      return posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    });
    // posix_spawnp returns the error number instead of setting errno.
    if (error != 0) return fail(std::generic_category().message(error), ErrorKind::kIo);
    ++children_->running;
  }
  // The thread copies the shared pointer and never touches `this`, so the count and its lock
  // outlive the object if the opener does.
  std::thread([children = children_, pid] {
    int status = 0;
    waitpid(pid, &status, 0);
    std::lock_guard hold(children->lock);
    --children->running;
    children->ended.notify_all();
  }).detach();
  return {};
}

void XdgDesktop::show_sample_reminder(RemindStyle shown) {
  const std::string_view style = remind_style_name(shown);
  // The length is passed along because a string_view need not end in a NUL.
  std::fprintf(stderr, "A sample reminder (%.*s)\n", static_cast<int>(style.size()), style.data());
}

void XdgDesktop::emit(std::string_view name, const Json& payload) {
  std::lock_guard hold(events_lock_);
  events_.emplace_back(std::string(name), payload);
}

std::vector<std::pair<std::string, Json>> XdgDesktop::take_events() {
  std::lock_guard hold(events_lock_);
  return std::exchange(events_, {});
}

void XdgDesktop::wait_for_openers() const {
  std::unique_lock hold(children_->lock);
  children_->ended.wait(hold, [this] { return children_->running == 0; });
}

}  // namespace brindo
