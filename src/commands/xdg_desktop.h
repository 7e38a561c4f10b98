#pragma once
// DesktopActions without a window: `xdg-open` (found on PATH) is started with the target as
// its one argument, through an argument vector and never a command interpreter, and reaped in
// the background; the sample reminder is one line on standard error; events for the page are
// kept until the owner takes them. For brindo-cmd and tests.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/desktop_actions.h"

namespace brindo {

class XdgDesktop final : public DesktopActions {
 public:
  XdgDesktop();
  // Fails with the system's message when xdg-open cannot be started. An empty target, or one
  // beginning with "-" (which the opener would take for an option), starts nothing and fails.
  Status open(std::string_view target) override;
  // Writes "A sample reminder (<style>)" to standard error.
  void show_sample_reminder(RemindStyle style) override;
  // Keeps the event, in the order sent, for take_events.
  void emit(std::string_view name, const Json& payload) override;

  // Waits until every opener this object started has ended (tests read what it recorded).
  void wait_for_openers() const;
  // The events sent since the last call, oldest first.
  std::vector<std::pair<std::string, Json>> take_events();

 private:
  struct Children;
  std::shared_ptr<Children> children_;  // shared with the reaper threads, which may outlive this
  std::mutex events_lock_;
  std::vector<std::pair<std::string, Json>> events_;
};

}  // namespace brindo
