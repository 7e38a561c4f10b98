#pragma once
// What the commands ask of the desktop (commands/desktop_actions.h), done through the shell:
// links and files go to the platform's opener, the sample reminder is a reminder notification
// without a task, events go through the platform's event channel to every window's page.

#include <functional>

#include "commands/desktop_actions.h"
#include "shell/platform.h"

namespace brindo {

class ShellDesktop final : public DesktopActions {
 public:
  // `show_sample` shows the sample reminder in a style.
  ShellDesktop(Platform& platform, std::function<void(RemindStyle)> show_sample)
      : platform_(platform), show_sample_(std::move(show_sample)) {}
  // The platform's opener reports no failure, so this never fails.
  Status open(std::string_view target) override;
  void show_sample_reminder(RemindStyle style) override;
  void emit(std::string_view name, const Json& payload) override;

 private:
  Platform& platform_;
  std::function<void(RemindStyle)> show_sample_;
};

}  // namespace brindo
