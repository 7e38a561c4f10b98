#pragma once
// DesktopActions without a window: `xdg-open` (found on PATH) is started with the target as
// its one argument, through an argument vector and never a command interpreter, and reaped in
// the background; the sample reminder is one line on standard error. For brindo-cmd and tests.

#include <memory>
#include <string_view>

#include "commands/desktop_actions.h"

namespace brindo {

class XdgDesktop final : public DesktopActions {
 public:
  XdgDesktop();
  // Fails with the system's message when xdg-open cannot be started. An empty target, or one
  // beginning with "-" (which the opener would take for an option), starts nothing and fails.
  Status open(std::string_view target) override;
  // Writes "A sample reminder (<style>)" to standard error.
  void show_sample_reminder(std::string_view style) override;

  // Waits until every opener this object started has ended (tests read what it recorded).
  void wait_for_openers() const;

 private:
  struct Children;
  std::shared_ptr<Children> children_;  // shared with the reaper threads, which may outlive this
};

}  // namespace brindo
