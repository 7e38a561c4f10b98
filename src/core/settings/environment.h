#pragma once
// Everything the program reads from its process environment, in one place: the switches that
// change where and how it runs (BRINDO_DB, BRINDO_UPDATE_URL, BRINDO_SYNC_URL, BRINDO_LINK_TEST),
// the base folders of the XDG rules, the display, the AppImage the program runs from, the
// program's own file and the crash restarter's mark. Values are read on every call; nothing is
// cached. Safe to call from any thread as long as no thread changes the environment at the same time.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

// The variable's value when it is present and valid UTF-8 (the empty text included).
std::optional<std::string> env_text(std::string_view name);

// The value of a switch that counts only when it is present, valid UTF-8 and not empty
// (BRINDO_DB, BRINDO_UPDATE_URL, BRINDO_SYNC_URL); nullopt otherwise.
std::optional<std::string> env_switch(std::string_view name);

// True when the variable is present with a valid UTF-8 value, the empty text included
// (BRINDO_LINK_TEST).
bool env_present(std::string_view name);

// BRINDO_DB as a switch: the database path of a separate test instance.
std::optional<std::string> brindo_db_switch();

// The variable's value as a path, empty when it is not set; paths on Linux need not be UTF-8,
// so any bytes do.
std::filesystem::path env_path(std::string_view name);

// The XDG base folders: $XDG_DATA_HOME or $XDG_CONFIG_HOME when absolute (the base-directory
// rules say a relative one is invalid and must be ignored), else ~/.local/share or ~/.config;
// nullopt when HOME is not set or empty as well.
std::optional<std::filesystem::path> xdg_data_home();
std::optional<std::filesystem::path> xdg_config_home();

// True when DISPLAY or WAYLAND_DISPLAY names a display (set and not empty).
bool has_display();

// The AppImage this process runs from: $APPIMAGE when it is an absolute path, else nullopt.
std::optional<std::filesystem::path> running_appimage();

// This program's own file (/proc/self/exe); fails with the system's error text.
[[nodiscard]] Result<std::filesystem::path> running_executable();

// BRINDO_RESTARTER: the process id of the restarter that runs the desktop program as its child
// and starts it again after a crash (src/app/crash_restart.h). The restarter sets it in the
// child before the program runs; it counts only in a process whose parent is that restarter
// (the child, and the program the updater puts in its place), not in the processes the
// program starts, which inherit it.
void set_restarter_mark();
bool started_by_restarter();

}  // namespace brindo
