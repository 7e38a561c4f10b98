#pragma once
// What the commands ask of the desktop (commands/desktop_actions.h), done through the shell:
// links and files go to the platform's opener, the sample reminder is a reminder notification
// without a task, events go through the platform's event channel to every window's page.

#include "commands/desktop_actions.h"

namespace brindo {

class Shell;

class ShellDesktop final : public DesktopActions {
 public:
  explicit ShellDesktop(Shell& shell) : shell_(shell) {}
  // The platform's opener reports no failure, so this never fails.
  Status open(std::string_view target) override;
  void show_sample_reminder(RemindStyle style) override;
  void emit(std::string_view name, const Json& payload) override;

 private:
  Shell& shell_;
};

}  // namespace brindo
