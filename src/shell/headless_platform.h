#pragma once
// The platform of a build without a desktop backend: run() performs the setup (data folder,
// database, start-up fixes, threads) so that a broken database or data folder shows at once,
// then says on standard error that no desktop backend is built and gives status 1. There are
// no windows, tray, shortcut or notifications; start at login is refused, so the one-time
// switch is left for a real desktop.

#include "shell/platform.h"

namespace brindo {

inline constexpr std::string_view kNoDesktopMessage =
    "brindo: no desktop backend is built into this program, so there is no window; "
    "start with --mcp for the MCP server";

class HeadlessPlatform final : public Platform {
 public:
  int run(const LaunchOptions& options, PlatformHooks& hooks) override;
  void quit(int status) override;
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
  Status emit(std::string_view, const Json&) override { return {}; }
  Status create_tray(const TraySpec&) override { return {}; }
  bool has_tray(std::string_view) override { return false; }
  Status set_tray_icon(std::string_view, const Image&) override { return {}; }
  Status set_tray_tooltip(std::string_view, std::string_view) override { return {}; }
  std::optional<Image> default_window_icon() override { return std::nullopt; }
  Status set_badge(std::string_view, const std::optional<Image>&, std::int64_t) override {
    return {};
  }
  Status register_shortcut(const Shortcut&) override { return unsupported(); }
  Status show_notification(Notification) override { return unsupported(); }
  Status withdraw_notification(std::string_view, std::string_view) override { return {}; }
  Status enable_start_at_login(const std::vector<std::string>&) override { return unsupported(); }
  Status register_url_scheme(std::string_view) override { return {}; }
  void open_external(std::string_view target) override;

 private:
  static Status no_window(std::string_view label);
  static Status unsupported();

  int status_ = 1;
  bool quit_ = false;
};

}  // namespace brindo
