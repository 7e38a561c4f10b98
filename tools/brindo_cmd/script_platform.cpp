/*
 * Opening a target is handed to shell_open, while window calls fail with the label they named.
 */
#include "brindo_cmd/script_platform.h"

#include <string>

#include "shell/shell_open.h"

namespace brindo {

void ScriptPlatform::open_external(std::string_view target) { shell_open(target); }

Status ScriptPlatform::no_window(std::string_view label) {
  return fail("no window " + std::string(label));
}

}  // namespace brindo
