/*
 * Turns tray and window events into platform calls. Closing the main window normally just hides
 * it, so the program ends through the Quit entry or the window's destruction, which both quit with
 * status 0. Marker files in the data folder keep the login switch and the hint from repeating
 * across restarts.
 */
#include "shell/tray.h"

#include <system_error>

#include "core/attach/file_copy.h"
#include "core/settings/owner_only.h"
#include "shell/app_config.h"

namespace brindo {
namespace {

constexpr std::string_view kTrayId = "main";

// The error_code overload does not throw; when the check itself fails, the marker counts as
// missing.
bool marker_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// The marker is written only after the platform accepted the switch, so a refusal is tried again
// at the next start. Once it exists, a user who turns start at login off keeps that choice.
void start_at_login_once(Platform& platform, const std::filesystem::path& data_folder) {
  auto marker = data_folder / kAutostartMarker;
  if (marker_exists(marker)) return;
  (void)create_private_folders(data_folder);
  if (!platform.enable_start_at_login({"--hidden"})) return;
  (void)write_owner_only_file(marker, kAutostartMarkerText);
}

}  // namespace

Status build_tray(Platform& platform, const std::vector<std::string>& args,
                  const std::filesystem::path& data_folder) {
  TraySpec spec;
  spec.id = std::string(kTrayId);
  spec.tooltip = std::string(kProductName);
  spec.menu = tray_menu();
  spec.icon = platform.default_window_icon();
  // A failure returns here, so the window is not hidden when there is no tray icon to bring it
  // back.
  BRINDO_TRY(platform.create_tray(spec));
  start_at_login_once(platform, data_folder);
  for (const auto& arg : args) {
    if (arg == kHiddenSwitch) {
      if (platform.has_window(window_label::kMain)) {
        (void)platform.hide_window(window_label::kMain);
      }
      break;
    }
  }
  return {};
}

void on_tray_menu(Platform& platform, std::string_view item_id) {
  if (item_id == "open") {
    show_main_window(platform);
  } else if (item_id == "quit") {
    platform.quit(0);
  }
}

// Acting on the release alone makes one click, a press and a release, open the window once.
void on_tray_pointer(Platform& platform, const TrayPointer& event) {
  if (event.button == TrayPointer::Button::Left && event.kind == TrayPointer::Kind::Release) {
    show_main_window(platform);
  }
}

void show_main_window(Platform& platform) {
  if (!platform.has_window(window_label::kMain)) return;
  (void)platform.show_window(window_label::kMain);
  (void)platform.unminimize_window(window_label::kMain);
  (void)platform.focus_window(window_label::kMain);
}

bool on_close_requested(Platform& platform, std::string_view label, bool test_instance,
                        const DataFolderSource& data_folder) {
  if (label == window_label::kCapture) {
    // The capture window is only ever hidden, so the shortcut can bring it back.
    (void)platform.hide_window(label);
    return false;
  }
  if (label != window_label::kMain || test_instance) return true;
  (void)platform.hide_window(label);
  show_tray_hint(platform, data_folder());
  return false;
}

void on_window_destroyed(Platform& platform, std::string_view label) {
  if (label == window_label::kMain) platform.quit(0);
}

void show_tray_hint(Platform& platform, const Result<std::filesystem::path>& data_folder) {
  if (!data_folder) return;
  auto marker = *data_folder / kTrayHintMarker;
  if (marker_exists(marker)) return;
  (void)write_owner_only_file(marker, "shown");
  // The marker was written first, so a notification that fails is not tried again at the next
  // close.
  Notification hint;
  hint.title = std::string(kTrayHintTitle);
  hint.body = std::string(platform.tray_host_present() ? kTrayHintBody : kNoTrayHintBody);
  (void)platform.show_notification(std::move(hint));
}

}  // namespace brindo
