#pragma once
// A platform that does nothing on the desktop and records everything the shell asks of it, for
// tests of the shell's logic. Every operation runs at once on the calling thread (post() too),
// under one lock, so background threads may call it while the test reads the record.
//
// The record: `calls()` lists every operation as one line ("show_window main",
// "emit synced 1", "notify <tag> <title>"), in call order; the state accessors give what the
// desktop would show now (windows and their visibility, tray tooltip and icon, the badge,
// notifications on screen). Failures can be switched on per operation.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/platform.h"

namespace brindo::testing {

class RecordingPlatform final : public Platform {
 public:
  // What run() gives while nothing called quit().
  static constexpr int kStillRunning = -1;

  struct WindowState {
    WindowSpec spec;
    bool visible = false;
    std::string title;
  };
  struct Emitted {
    std::string name;
    Json payload;
  };
  struct Badge {
    std::string label;
    std::optional<Image> overlay;
    std::int64_t count = 0;
  };

  // run(): with `single_instance` and another_instance_running(true), records the hand-over
  // and gives 0; otherwise creates the main window, calls on_ready and gives the quit status
  // (kStillRunning without a quit). The hooks stay known for the simulated desktop events below.
  int run(const LaunchOptions& options, PlatformHooks& hooks) override;
  void quit(int status) override;
  void post(std::function<void()> work) override;

  Status create_window(const WindowSpec& spec) override;
  bool has_window(std::string_view label) override;
  Status show_window(std::string_view label) override;
  Status hide_window(std::string_view label) override;
  Status unminimize_window(std::string_view label) override;
  Status focus_window(std::string_view label) override;
  Status center_window(std::string_view label) override;
  Status set_window_title(std::string_view label, std::string_view title) override;
  Status emit(std::string_view name, const Json& payload) override;
  Status create_tray(const TraySpec& spec) override;
  bool has_tray(std::string_view id) override;
  Status set_tray_icon(std::string_view id, const Image& icon) override;
  Status set_tray_tooltip(std::string_view id, std::string_view tooltip) override;
  std::optional<Image> default_window_icon() override;
  // A few bytes that stand for the PNG: the shell only writes them into a file.
  Result<std::string> logo_png(int size) override;
  Status set_badge(std::string_view label, const std::optional<Image>& overlay,
                   std::int64_t count) override;
  Status register_shortcut(const Shortcut& shortcut, const LauncherAction& command) override;
  Status show_notification(Notification notification) override;
  Status withdraw_notification(std::string_view tag, std::string_view group) override;
  Status enable_start_at_login(const std::vector<std::string>& args) override;
  bool tray_host_present() override;
  Status register_url_scheme(std::string_view scheme,
                             const std::vector<LauncherAction>& actions) override;
  void open_external(std::string_view target) override;
  // Recorded as "tell_start_failure <message>".
  void tell_start_failure(std::string_view message) override;

  // --- Set-up of the simulated desktop ---
  void set_default_icon(std::optional<Image> icon);
  void set_another_instance_running(bool running);
  // Whether a tray host shows the tray (at first it does).
  void set_tray_host(bool present);
  // What the desktop's opener then does with each target it is handed (a test's browser); it
  // runs on the caller's thread, after the target is recorded and outside the record's lock.
  void set_opener(std::function<void(const std::string&)> opener);
  // The named operation ("register_shortcut", "show_notification", "enable_start_at_login",
  // "register_url_scheme", "create_tray", "create_window", "set_badge", "set_tray_icon") fails
  // with "<operation> failed" from now on.
  void fail(const std::string& operation);

  // --- Simulated desktop events (call the hooks as the backend would) ---
  bool user_closes(std::string_view label);
  void window_destroyed(std::string_view label);
  void tray_menu(std::string_view id);
  void tray_pointer(TrayPointer event);
  void shortcut(const Shortcut& shortcut, bool pressed);
  void second_start(const std::vector<std::string>& args);
  // The user presses an action button ("default" for the body) of the notification with that
  // tag, then the server closes it with `then` (nullopt: it stays without a closed signal).
  void press_notification(std::string_view tag, std::string_view action,
                          std::optional<NotificationClosed> then = NotificationClosed::Dismissed);
  void close_notification(std::string_view tag, NotificationClosed reason);

  // --- The record ---
  std::vector<std::string> calls() const;
  void clear_calls();
  std::vector<Emitted> emitted() const;
  // The emitted events named `name`.
  std::vector<Json> emitted(std::string_view name) const;
  std::optional<WindowState> window(std::string_view label) const;
  std::optional<TraySpec> tray() const;
  std::optional<Image> tray_icon() const;
  std::string tray_tooltip() const;
  std::optional<Badge> badge() const;
  std::optional<Shortcut> shortcut_registered() const;
  // Every notification shown so far, in order (callbacks included).
  std::vector<Notification> notifications() const;
  // The tags of the notifications on screen now (shown, not closed or withdrawn).
  std::vector<std::string> on_screen() const;
  std::optional<std::vector<std::string>> start_at_login() const;
  std::vector<std::string> schemes() const;
  // The launcher entry's actions as the last scheme registration gave them.
  std::vector<LauncherAction> launcher_actions() const;
  std::vector<std::string> opened() const;
  std::optional<int> quit_status() const;

 private:
  Status check(const std::string& operation, std::string line);
  Status window_op(const char* op, std::string_view label, bool visible_after, bool set_visible);
  std::optional<Notification> take_on_screen(std::string_view tag);

  mutable std::mutex mutex_;
  PlatformHooks* hooks_ = nullptr;
  std::vector<std::string> calls_;
  std::set<std::string> failing_;
  std::map<std::string, WindowState, std::less<>> windows_;
  std::vector<Emitted> emitted_;
  std::optional<TraySpec> tray_;
  std::optional<Image> tray_icon_;
  std::string tray_tooltip_;
  std::optional<Image> default_icon_;
  std::optional<Badge> badge_;
  std::optional<Shortcut> shortcut_;
  std::vector<Notification> notifications_;
  std::vector<Notification> on_screen_;
  std::optional<std::vector<std::string>> start_at_login_;
  std::vector<std::string> schemes_;
  std::vector<LauncherAction> launcher_actions_;
  bool tray_host_ = true;
  std::vector<std::string> opened_;
  std::function<void(const std::string&)> opener_;
  std::optional<int> quit_status_;
  bool another_instance_ = false;
};

}  // namespace brindo::testing
