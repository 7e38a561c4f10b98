/*
 * Starts the desktop program: checks for a display, resolves the data paths, opens the app state,
 * builds the GTK platform and runs it with the hooks of PlainDesktop. Commands from the platform
 * go to one sink, made from the router, the services and a worker pool. The capture window is
 * created hidden when the platform is ready; its shortcut then centers, shows and focuses that
 * same window and sends it an event.
 */
#include "desktop/plain_desktop.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>

#include "commands/app_state.h"
#include "commands/command_table.h"
#include "commands/worker_pool.h"
#include "core/settings/data_folder.h"
#include "core/settings/data_paths.h"
#include "desktop/gtk_platform.h"
#include "page/page_calls.h"
#include "page/web_assets.h"

namespace brindo {
namespace {

const Shortcut kCaptureKeys{.ctrl = true, .alt = true, .key = "space"};

class PlainDesktop final : public PlatformHooks {
 public:
  // The sink is made in the body, when router_ and pool_ are already built. Its spawn callback
  // keeps `this`, so the object must stay where it is.
  PlainDesktop(Platform& platform, AppState& state) : platform_(platform), services_{&state, &tapped_} {
    sink_ = router_sink(router_, services_, [this](std::function<void()> w) { pool_.spawn(std::move(w)); });
  }

  void on_ready() override {
    auto capture = platform_.create_window({.label = "capture", .page = "index.html#capture",
                                            .title = "Capture", .width = 600, .height = 64,
                                            .resizable = false, .decorated = false,
                                            .always_on_top = true, .skip_taskbar = true,
                                            .visible = false});
    // Without the capture window the shortcut is not registered. A failure of either step ends in
    // the same line on standard error, and the program goes on without the hotkey.
    Status shortcut = capture ? platform_.register_shortcut(kCaptureKeys) : Status(std::unexpected(capture.error()));
    if (!shortcut) std::fprintf(stderr, "capture hotkey: %s\n", shortcut.error().full().c_str());
  }
  void on_command(CommandCall call) override { sink_(std::move(call)); }
  bool on_close_requested(std::string_view) override { return true; }
  void on_window_destroyed(std::string_view label) override {
    // The end of the capture window leaves the program running.
    if (label == "main") platform_.quit(0);
  }
  void on_tray_menu(std::string_view) override {}
  void on_tray_pointer(const TrayPointer&) override {}
  void on_shortcut(const Shortcut& shortcut, bool pressed) override {
    // Acts on the press alone, so that letting go of the keys does not open the window again.
    if (!pressed || !(shortcut == kCaptureKeys)) return;
    (void)platform_.center_window("capture");
    (void)platform_.show_window("capture");
    (void)platform_.focus_window("capture");
    (void)platform_.emit("capture-open", Json());
  }
  void on_second_instance(const std::vector<std::string>&, const std::filesystem::path&) override {
    (void)platform_.show_window("main");
    (void)platform_.unminimize_window("main");
    (void)platform_.focus_window("main");
  }

 private:
  Platform& platform_;
  TappedTask tapped_;
  CommandServices services_;
  CommandRouter router_ = build_command_router();
  // Declared after the services and the router, so it is destroyed before them; work given to it
  // may use both.
  WorkerPool pool_{4};
  CommandSink sink_;
};

}  // namespace

int run_plain_desktop(const std::vector<std::string>& args) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as missing; one of the two with a value is enough to
  // go on.
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
    std::fputs("brindo: no display to open the window on; start with --mcp for the MCP server\n",
               stderr);
    return 1;
  }
  auto paths = resolve_data_paths();
  if (!paths) {
    std::fprintf(stderr, "brindo: %s\n", paths.error().full().c_str());
    return 1;
  }
  auto state = open_app_state(paths->db);
  if (!state) {
    std::fprintf(stderr, "brindo: %s\n", state.error().full().c_str());
    return 1;
  }
  const std::filesystem::path cache = std::filesystem::path(g_get_user_cache_dir()) / kAppIdentifier;
  auto platform = make_gtk_platform({.assets = web_page_assets(),
                                     .web_data = paths->data_folder / "webview",
                                     .web_cache = cache / "webview",
                                     .runtime_folder = cache / "runtime"});
  // Holds references to the platform and the state, so it comes after both and is destroyed first.
  PlainDesktop desktop(*platform, **state);
  // A database path from the environment turns the single instance off, so such a start opens its
  // own window beside a running program.
  return platform->run({.args = args, .app_id = std::string(kAppIdentifier),
                        .single_instance = !paths->db_from_env,
                        .main_window = {.label = "main", .page = "index.html", .title = "Brindo",
                                        .width = 1200, .height = 800, .min_width = 760,
                                        .min_height = 500}},
                       desktop);
}

}  // namespace brindo
