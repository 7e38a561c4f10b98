#pragma once
// Quick capture: the one-line window "capture" and the global shortcut Ctrl+Alt+Space that
// brings it up centred, on top and focused, from any other application.

#include <string_view>

#include "core/base/error.h"
#include "shell/platform.h"

namespace brindo {

// Builds the hidden capture window and registers the shortcut. Fails when either fails (for
// instance another program holds the combination); the window stays then, unreachable.
[[nodiscard]] Status setup_capture(Platform& platform);

// The shortcut handler: on a press of Ctrl+Alt+Space shows the capture window. Releases and
// other combinations do nothing.
void on_capture_shortcut(Platform& platform, const Shortcut& shortcut, bool pressed);

// Brings up the capture window centred, on top and focused, and sends its page "capture-open"
// (the shortcut, and "--capture" from a second start or the program's own start).
void show_capture_window(Platform& platform);

}  // namespace brindo
