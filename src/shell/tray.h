#pragma once
// The tray icon with its two-entry menu, the start-at-login switch made once, the "--hidden"
// start, the main window's close and destroy handling with its one-time hint, and bringing the
// main window up.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "shell/platform.h"

namespace brindo {

// Marker files in the data folder; only their existence is ever looked at.
inline constexpr std::string_view kAutostartMarker = "autostart-set";
inline constexpr std::string_view kAutostartMarkerText =
    "Brindo turned on start-at-login once (2026-11-26 change).";
inline constexpr std::string_view kTrayHintMarker = "tray-hint-shown";
inline constexpr std::string_view kTrayHintTitle = "Brindo is still running";
inline constexpr std::string_view kTrayHintBody =
    "It keeps syncing and reminding you from the system tray (by the clock). Quit it from there.";
// The hint on a desktop that shows no tray icons (GNOME as it comes): the launcher's own menu
// holds Quit there.
inline constexpr std::string_view kNoTrayHintBody =
    "It keeps syncing and reminding you in the background. To quit, right-click Brindo among "
    "your applications and choose Quit Brindo.";

// The tray "main" with "Open Brindo" and "Quit Brindo"; start at login switched on once per data
// folder; the main window hidden when one of the program's `args` is exactly "--hidden". Fails
// when the tray cannot be made.
[[nodiscard]] Status build_tray(Platform& platform, const std::vector<std::string>& args,
                                const std::filesystem::path& data_folder);

void on_tray_menu(Platform& platform, std::string_view item_id);
void on_tray_pointer(Platform& platform, const TrayPointer& event);

// Shows, unminimizes and focuses the main window; failures are ignored.
void show_main_window(Platform& platform);

// The data folder, asked for only when the hint may be shown.
using DataFolderSource = std::function<Result<std::filesystem::path>()>;

// Closing the main window hides it (and shows the hint once) unless this is a test instance
// (BRINDO_DB set); closing the capture window hides it. True when the window may close.
bool on_close_requested(Platform& platform, std::string_view label, bool test_instance,
                        const DataFolderSource& data_folder);
// The main window gone: the program ends with status 0.
void on_window_destroyed(Platform& platform, std::string_view label);

// The one-time notification that the program keeps running in the tray, or, where no tray
// shows, in the background; marked in `data_folder`, nothing when there is none.
void show_tray_hint(Platform& platform, const Result<std::filesystem::path>& data_folder);

}  // namespace brindo
