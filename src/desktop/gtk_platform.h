#pragma once
// The desktop platform on GTK 3 and WebKitGTK: windows that show the embedded page, the page
// bridge and its shell calls, the tray (Ayatana AppIndicator), notifications (libnotify), the
// global shortcut (portal or keybinder), single instance through GApplication on the session
// bus, XDG desktop entries for start at login and the link scheme, and the launcher badge
// (the Unity LauncherEntry signal that docks and panels read).

#include <filesystem>
#include <memory>
#include <vector>

#include "page/embedded_asset.h"
#include "shell/platform.h"

namespace brindo {

struct GtkPlatformConfig {
  AssetSet assets;                       // the page; must outlive the platform
  std::filesystem::path web_data;        // the web view's storage (local storage and the like)
  std::filesystem::path web_cache;       // the web view's caches
  std::filesystem::path runtime_folder;  // scratch files (tray icons)
  // Folders of the program's own made owner-only when the one instance starts (the web view's
  // caches: its storage lies in the data folder, which the shell looks after).
  std::vector<std::filesystem::path> owner_only;
  bool developer_tools = false;  // the web view's inspector (development builds)
  // Pages drawn through the GPU (WebKit's accelerated compositing); off where there is none
  // (render_node.h).
  bool accelerated = true;
  // The marker that GNOME's custom capture shortcut was added once (gnome_shortcut.h); empty:
  // nothing is remembered.
  std::filesystem::path gnome_shortcut_marker = {};
};

std::unique_ptr<Platform> make_gtk_platform(GtkPlatformConfig config);

}  // namespace brindo
