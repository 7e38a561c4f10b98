/*
 * Builds the fixed descriptions of windows, menus and shortcuts that the platform code takes, as
 * new values on each call. The launcher's actions and the desktop's own shortcut work by starting
 * the program again with a switch, which has_switch then finds.
 */
#include "shell/app_config.h"

#include <algorithm>

namespace brindo {

bool has_switch(const std::vector<std::string>& args, std::string_view name) {
  // The size check comes first because begin() + 1 is not valid on an empty list. The program path
  // is skipped, so it cannot pass for a switch.
  return args.size() > 1 && std::find(args.begin() + 1, args.end(), name) != args.end();
}

std::vector<TrayMenuItem> tray_menu() { return {{"open", "Open Brindo"}, {"quit", "Quit Brindo"}}; }

std::vector<LauncherAction> launcher_actions() {
  return {{"capture", "Quick capture", {std::string(kCaptureSwitch)}},
          {"quit", "Quit Brindo", {std::string(kQuitSwitch)}}};
}

WindowSpec main_window_spec() {
  WindowSpec spec;
  spec.label = std::string(window_label::kMain);
  spec.page = "index.html";
  spec.title = std::string(kProductName);
  spec.width = 1200;
  spec.height = 800;
  spec.min_width = 760;
  spec.min_height = 500;
  return spec;
}

WindowSpec capture_window_spec() {
  WindowSpec spec;
  spec.label = std::string(window_label::kCapture);
  // The same file as the main window's; only the fragment tells the two apart.
  spec.page = "index.html#capture";
  spec.title = "Capture";
  spec.width = 600;
  spec.height = 64;
  spec.resizable = false;
  spec.decorated = false;
  spec.always_on_top = true;
  spec.skip_taskbar = true;
  spec.visible = false;
  return spec;
}

LauncherAction capture_shortcut_command() {
  return {"capture", "Brindo quick capture", {std::string(kCaptureSwitch)}};
}

Shortcut capture_shortcut() {
  Shortcut shortcut;
  shortcut.ctrl = true;
  shortcut.alt = true;
  shortcut.key = "space";
  return shortcut;
}

}  // namespace brindo
