/*
 * Creates the capture window once, then only shows it on demand. Both the shortcut and direct
 * callers end in show_capture_window, which does nothing without the window and drops failures of
 * its steps.
 */
#include "shell/capture.h"

#include "commands/page_events.h"
#include "shell/app_config.h"

namespace brindo {

Status setup_capture(Platform& platform) {
  BRINDO_TRY(platform.create_window(capture_window_spec()));
  return platform.register_shortcut(capture_shortcut(), capture_shortcut_command());
}

void on_capture_shortcut(Platform& platform, const Shortcut& shortcut, bool pressed) {
  // The release is reported too, so without this test one keystroke would show the window twice.
  if (!pressed || shortcut != capture_shortcut()) return;
  show_capture_window(platform);
}

void show_capture_window(Platform& platform) {
  if (!platform.has_window(window_label::kCapture)) return;
  (void)platform.center_window(window_label::kCapture);
  (void)platform.show_window(window_label::kCapture);
  (void)platform.focus_window(window_label::kCapture);
  (void)platform.emit(page_event::kCaptureOpen, Json(nullptr));
}

}  // namespace brindo
