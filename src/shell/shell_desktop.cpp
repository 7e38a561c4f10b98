/*
 * Forwards each request to the platform or the stored callback; emit drops the platform's result
 * because it returns void.
 */
#include "shell/shell_desktop.h"

#include <string>

namespace brindo {

Status ShellDesktop::open(std::string_view target) {
  platform_.open_external(target);
  return {};
}

void ShellDesktop::show_sample_reminder(RemindStyle style) { show_sample_(style); }

void ShellDesktop::emit(std::string_view name, const Json& payload) {
  (void)platform_.emit(name, payload);
}

}  // namespace brindo
