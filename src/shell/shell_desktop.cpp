#include "shell/shell_desktop.h"

#include <string>

#include "shell/reminder_toasts.h"
#include "shell/shell.h"

namespace brindo {

Status ShellDesktop::open(std::string_view target) {
  shell_.platform().open_external(target);
  return {};
}

void ShellDesktop::show_sample_reminder(RemindStyle style) {
  show_reminder(shell_, "", std::string(kSampleReminderTitle), style, false);
}

void ShellDesktop::emit(std::string_view name, const Json& payload) {
  (void)shell_.platform().emit(name, payload);
}

}  // namespace brindo
