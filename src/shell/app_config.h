#pragma once
// The application's fixed configuration: its names and its two windows.

#include <string>
#include <string_view>
#include <vector>

#include "shell/platform.h"

namespace brindo {

inline constexpr std::string_view kProductName = "Brindo";

// Arguments the program obeys, at its own start and from a second start while it runs:
// "--hidden" keeps the main window hidden (the login entry passes it), "--capture" brings up
// the capture window (the launcher's action, and the shortcut of desktops that run a command
// for it), "--quit" ends the running program (the launcher's action where no tray shows the
// tray's menu).
inline constexpr std::string_view kHiddenSwitch = "--hidden";
inline constexpr std::string_view kCaptureSwitch = "--capture";
inline constexpr std::string_view kQuitSwitch = "--quit";

// Whether one of `args` after the program path is exactly `name`.
bool has_switch(const std::vector<std::string>& args, std::string_view name);

// The tray's menu.
std::vector<TrayMenuItem> tray_menu();
// The launcher entry's actions: the tray menu's items that the entry itself does not already
// do (opening the window), so that a desktop without a tray still offers them.
std::vector<LauncherAction> launcher_actions();

// The main window: the main page, created by the platform before setup runs.
WindowSpec main_window_spec();
// The quick-capture window: one line, frameless, on top, without a taskbar entry, hidden until
// the shortcut shows it.
WindowSpec capture_window_spec();

// Ctrl+Alt+Space.
Shortcut capture_shortcut();
// The capture shortcut as a desktop's own shortcut that runs a command.
LauncherAction capture_shortcut_command();

}  // namespace brindo
