#pragma once
// The desktop as brindo-cmd gives it to the shell: there is none. No windows, tray or
// notifications; the capture shortcut and reminder notifications are taken and dropped without
// a word, so that standard error shows only what goes wrong; events for the page go to the
// given listener, or nowhere. Links and files still open with the user's default handler
// (xdg-open, one argument).

#include <functional>
#include <string>

#include "shell/platform.h"

namespace brindo {

class ScriptPlatform final : public Platform {
 public:
  using EventListener = std::function<void(const std::string& event, const Json& payload)>;

  ScriptPlatform() = default;
  explicit ScriptPlatform(EventListener events) : events_(std::move(events)) {}

  // The shell is started by brindo-cmd itself (Shell::on_ready), never through run().
  int run(const LaunchOptions&, PlatformHooks&) override { return 1; }
  void quit(int) override {}
  void post(std::function<void()> work) override { work(); }

  Status create_window(const WindowSpec&) override { return {}; }
  bool has_window(std::string_view) override { return false; }
  Status show_window(std::string_view label) override { return no_window(label); }
  Status hide_window(std::string_view label) override { return no_window(label); }
  Status unminimize_window(std::string_view label) override { return no_window(label); }
  Status focus_window(std::string_view label) override { return no_window(label); }
  Status center_window(std::string_view label) override { return no_window(label); }
  Status set_window_title(std::string_view label, std::string_view) override {
    return no_window(label);
  }
  Status emit(std::string_view event, const Json& payload) override {
    if (events_) events_(std::string(event), payload);
    return {};
  }
  Status create_tray(const TraySpec&) override { return {}; }
  bool has_tray(std::string_view) override { return false; }
  Status set_tray_icon(std::string_view, const Image&) override { return {}; }
  Status set_tray_tooltip(std::string_view, std::string_view) override { return {}; }
  bool tray_host_present() override { return false; }
  std::optional<Image> default_window_icon() override { return std::nullopt; }
  Result<std::string> logo_png(int) override { return fail("no logo without a desktop"); }
  Status set_badge(std::string_view, const std::optional<Image>&, std::int64_t) override {
    return {};
  }
  Status register_shortcut(const Shortcut&, const LauncherAction&) override { return {}; }
  Status show_notification(Notification) override { return {}; }
  Status withdraw_notification(std::string_view, std::string_view) override { return {}; }
  Status enable_start_at_login(const std::vector<std::string>&) override {
    return fail("a script does not start at login");
  }
  Status register_url_scheme(std::string_view, const std::vector<LauncherAction>&) override {
    return {};
  }
  void open_external(std::string_view target) override;
  // A script reads standard error, which has the line already.
  void tell_start_failure(std::string_view) override {}

 private:
  static Status no_window(std::string_view label);

  EventListener events_;
};

}  // namespace brindo
