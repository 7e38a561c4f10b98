#pragma once
// The application's fixed configuration: its names and its two windows.

#include <string_view>

#include "shell/platform.h"

namespace brindo {

inline constexpr std::string_view kProductName = "Brindo";

// The main window: the main page, created by the platform before setup runs.
WindowSpec main_window_spec();
// The quick-capture window: one line, frameless, on top, without a taskbar entry, hidden until
// the shortcut shows it.
WindowSpec capture_window_spec();

// Ctrl+Alt+Space.
Shortcut capture_shortcut();

}  // namespace brindo
