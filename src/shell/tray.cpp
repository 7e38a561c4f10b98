#include "shell/tray.h"

#include <system_error>

#include "core/attach/file_copy.h"
#include "core/settings/owner_only.h"
#include "shell/app_config.h"
#include "shell/shell.h"

namespace brindo {
namespace {

constexpr std::string_view kTrayId = "main";

bool marker_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

void start_at_login_once(Shell& shell, const std::filesystem::path& data_folder) {
  auto marker = data_folder / kAutostartMarker;
  if (marker_exists(marker)) return;
  (void)create_private_folders(data_folder);
  if (!shell.platform().enable_start_at_login({"--hidden"})) return;
  (void)write_owner_only_file(marker, kAutostartMarkerText);
}

}  // namespace

Status build_tray(Shell& shell, const std::filesystem::path& data_folder) {
  TraySpec spec;
  spec.id = std::string(kTrayId);
  spec.tooltip = std::string(kProductName);
  spec.menu = tray_menu();
  spec.icon = shell.platform().default_window_icon();
  BRINDO_TRY(shell.platform().create_tray(spec));
  start_at_login_once(shell, data_folder);
  const auto& args = shell.env().args;
  for (const auto& arg : args) {
    if (arg == kHiddenSwitch) {
      if (shell.platform().has_window(window_label::kMain)) {
        (void)shell.platform().hide_window(window_label::kMain);
      }
      break;
    }
  }
  return {};
}

void on_tray_menu(Shell& shell, std::string_view item_id) {
  if (item_id == "open") {
    show_main_window(shell);
  } else if (item_id == "quit") {
    shell.platform().quit(0);
  }
}

void on_tray_pointer(Shell& shell, const TrayPointer& event) {
  if (event.button == TrayPointer::Button::Left && event.kind == TrayPointer::Kind::Release) {
    show_main_window(shell);
  }
}

void show_main_window(Shell& shell) {
  Platform& platform = shell.platform();
  if (!platform.has_window(window_label::kMain)) return;
  (void)platform.show_window(window_label::kMain);
  (void)platform.unminimize_window(window_label::kMain);
  (void)platform.focus_window(window_label::kMain);
}

bool on_close_requested(Shell& shell, std::string_view label) {
  if (label == window_label::kCapture) {
    // The capture window is only ever hidden, so the shortcut can bring it back.
    (void)shell.platform().hide_window(label);
    return false;
  }
  if (label != window_label::kMain || shell.test_instance()) return true;
  (void)shell.platform().hide_window(label);
  show_tray_hint(shell);
  return false;
}

void on_window_destroyed(Shell& shell, std::string_view label) {
  if (label == window_label::kMain) shell.platform().quit(0);
}

void show_tray_hint(Shell& shell) {
  auto folder = shell.data_folder();
  if (!folder) return;
  auto marker = *folder / kTrayHintMarker;
  if (marker_exists(marker)) return;
  (void)write_owner_only_file(marker, "shown");
  Notification hint;
  hint.title = std::string(kTrayHintTitle);
  hint.body = std::string(shell.platform().tray_host_present() ? kTrayHintBody : kNoTrayHintBody);
  (void)shell.platform().show_notification(std::move(hint));
}

}  // namespace brindo
