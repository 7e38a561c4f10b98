#pragma once
// The platform: everything the shell asks of the desktop it runs on (windows, the page's event
// channel, the tray, the global shortcut, notifications, single instance, start at login, the
// link scheme, the launcher badge, opening links) behind one interface of our own. The shell's
// logic (src/shell) speaks only to this interface; the GTK/WebKitGTK backend (src/desktop)
// implements it, and tests use a recording implementation (tests/shell/support).
//
// Threads. The platform owns the main thread: run() turns it into the event loop, and every
// hook of PlatformHooks is called there. Every operation of Platform may be called from any
// thread. On the main thread it runs at once; from another thread the backend carries it over
// to the main loop: an operation that answers a Status waits for the main loop to have run it
// and gives its result, one that answers nothing may return before it has run. The shell never
// calls an operation while holding the store lock, and the main thread never waits for another
// thread of the shell, so these waits cannot deadlock.
//
// Failures are values (Status); the message is the platform's own text. Window operations on a
// label that names no window fail with "no window <label>".

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_router.h"
#include "core/base/error.h"
#include "core/base/json.h"

namespace brindo {

// Window labels the shell uses.
namespace window_label {
inline constexpr std::string_view kMain = "main";
inline constexpr std::string_view kCapture = "capture";
}  // namespace window_label

// An image as straight RGBA bytes: width * height pixels, row by row from the top, 4 bytes per
// pixel (red, green, blue, alpha).
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  bool operator==(const Image&) const = default;
};

// A web-view window showing one page of the embedded front end. Sizes are logical pixels.
struct WindowSpec {
  std::string label;
  std::string page;  // the page's path inside the embedded assets, "index.html#capture"
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;  // 0: no minimum
  int min_height = 0;
  bool resizable = true;
  bool decorated = true;  // title bar and frame
  bool always_on_top = false;
  bool skip_taskbar = false;  // no taskbar or task-switcher entry
  bool visible = true;        // shown when created
};

// One entry of the tray icon's menu.
struct TrayMenuItem {
  std::string id;    // handed to PlatformHooks::on_tray_menu
  std::string text;  // the shown label
};

struct TraySpec {
  std::string id;       // "main"
  std::string tooltip;  // also the indicator's title where the desktop has no tooltips
  std::vector<TrayMenuItem> menu;
  std::optional<Image> icon;  // none: the backend's own look
  // The primary click shows the main window instead of opening the menu (where the desktop
  // tells clicks apart at all).
  bool menu_on_left_click = false;
};

// An entry of the menu the desktop offers on the program's launcher (the right click on its icon
// in a dock or among the applications): it starts the program with `args` after its path, which
// a running instance receives as a second start.
struct LauncherAction {
  std::string id;    // "capture"
  std::string name;  // the shown label
  std::vector<std::string> args;
};

// A pointer event on the tray icon, as far as the desktop reports them.
struct TrayPointer {
  enum class Button { Left, Right, Middle };
  enum class Kind { Press, Release, DoubleClick, Enter, Move, Leave };
  Button button = Button::Left;
  Kind kind = Kind::Release;
};

// A key combination for the whole desktop. `key` is a key name in lower case ("space").
struct Shortcut {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;
  std::string key;

  bool operator==(const Shortcut&) const = default;
};

// Why a notification went away, as the notification server reports it.
enum class NotificationClosed {
  Expired,    // it timed out
  Dismissed,  // the user closed it (some servers also report this after an action)
  ByApp,      // the program took it down
  Other,
};

// How a notification sounds.
enum class NotificationSound { Default, Reminder, Silent };

// A button of a notification.
struct NotificationAction {
  std::string id;     // handed to on_action
  std::string label;  // shown; empty for the desktop's own dismiss button
};

// A desktop notification. `tag` and `group` name it for withdraw_notification (a tag with a
// group already on screen replaces that notification); both empty: it cannot be withdrawn.
struct Notification {
  std::string tag;
  std::string group;
  std::string title;
  std::string body;
  std::optional<std::filesystem::path> icon;  // a PNG file
  NotificationSound sound = NotificationSound::Default;
  bool persistent = false;  // stays until the user acts (a reminder); else it times out
  // Clicking the notification's body counts as the action "default" when this is true.
  bool default_action = false;
  std::vector<NotificationAction> actions;
  // Called on the main thread with the action's id ("default" for the body).
  std::function<void(std::string_view action)> on_action;
  // Called on the main thread when the notification goes away, after any on_action.
  std::function<void(NotificationClosed)> on_closed;
};

// What the backend needs to start: the process's arguments, the application identifier, the
// main window and whether this process is the one instance of the program.
struct LaunchOptions {
  std::vector<std::string> args;  // the program path first
  std::string app_id;             // "com.mirel.brindo"
  bool single_instance = true;
  // The argument of a start that ends the running program ("--quit"): a start of a single
  // instance lets those begun before it end before it hands over. Empty: none.
  std::string quit_switch{};
  WindowSpec main_window;
};

// What the platform calls back. All on the main thread.
class PlatformHooks {
 public:
  virtual ~PlatformHooks() = default;

  // Once, when the event loop is ready, after the main window was created and before anything
  // else of the application is handled. The application's setup; it ends the program with
  // Platform::quit when it fails.
  virtual void on_ready() = 0;
  // A call of the page. `call.reply` must be called exactly once, from any thread; the
  // backend carries the reply over to the page.
  virtual void on_command(CommandCall call) = 0;
  // The user asked to close the window `label`. True lets it close; false keeps it open.
  virtual bool on_close_requested(std::string_view label) = 0;
  // The window `label` is gone.
  virtual void on_window_destroyed(std::string_view label) = 0;
  virtual void on_tray_menu(std::string_view item_id) = 0;
  virtual void on_tray_pointer(const TrayPointer& event) = 0;
  // A registered global shortcut was pressed (`pressed` true) or released.
  virtual void on_shortcut(const Shortcut& shortcut, bool pressed) = 0;
  // Another start of the program while this one runs: its arguments (its program path first)
  // and its working folder. That start ends without a window of its own.
  virtual void on_second_instance(const std::vector<std::string>& args,
                                  const std::filesystem::path& working_folder) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- The event loop -----------------------------------------------------------------------
  // Runs the program on the calling (main) thread and gives its exit status. With
  // `single_instance`, when another process of the same app id runs, hands it this process's
  // arguments and working folder (its on_second_instance) and gives 0 at once. Otherwise
  // creates the main window from `main_window`, calls hooks.on_ready(), and serves events until
  // quit(). The backend may hold back mapping the main window until on_ready returns, so that a
  // hide during setup never shows it.
  virtual int run(const LaunchOptions& options, PlatformHooks& hooks) = 0;
  // Ends the event loop; run() then gives `status`.
  virtual void quit(int status) = 0;
  // Runs `work` on the main thread, after what is queued already.
  virtual void post(std::function<void()> work) = 0;

  // --- Windows ------------------------------------------------------------------------------
  virtual Status create_window(const WindowSpec& spec) = 0;
  virtual bool has_window(std::string_view label) = 0;
  virtual Status show_window(std::string_view label) = 0;
  virtual Status hide_window(std::string_view label) = 0;
  virtual Status unminimize_window(std::string_view label) = 0;
  virtual Status focus_window(std::string_view label) = 0;
  // Centres the window on the screen that holds the pointer.
  virtual Status center_window(std::string_view label) = 0;
  virtual Status set_window_title(std::string_view label, std::string_view title) = 0;

  // --- The page's event channel -------------------------------------------------------------
  // Sends the event `name` with a JSON payload (null for none) to the pages of every window.
  virtual Status emit(std::string_view name, const Json& payload) = 0;

  // --- Tray, icons and the launcher badge ---------------------------------------------------
  virtual Status create_tray(const TraySpec& spec) = 0;
  virtual bool has_tray(std::string_view id) = 0;
  virtual Status set_tray_icon(std::string_view id, const Image& icon) = 0;
  virtual Status set_tray_tooltip(std::string_view id, std::string_view tooltip) = 0;
  // Whether a tray host shows tray icons on this desktop now. Hosts come and go while the
  // program runs (a panel restarts, an extension is switched on); the answer follows them.
  virtual bool tray_host_present() = 0;
  // The application's own window icon, when it has one.
  virtual std::optional<Image> default_window_icon() = 0;
  // The application's logo drawn at `size` x `size` pixels, as the bytes of a PNG file (for
  // notifications, which name their icon by file). Fails where the platform draws none.
  [[nodiscard]] virtual Result<std::string> logo_png(int size) = 0;
  // The badge of the window's launcher or taskbar entry: an overlay image with the count it
  // shows, or none to clear it. A desktop that shows counts rather than images uses `count`.
  virtual Status set_badge(std::string_view label, const std::optional<Image>& overlay,
                           std::int64_t count) = 0;

  // --- Global shortcut ----------------------------------------------------------------------
  // Registers the combination for the whole desktop; presses reach on_shortcut. A desktop that
  // offers programs no global shortcuts but runs commands on its own (GNOME on Wayland) gets the
  // combination as one of those, named `command.name`: it starts the program with
  // `command.args`, which the running instance receives as a second start. Fails when the
  // desktop offers neither, or when another program or shortcut holds the combination.
  virtual Status register_shortcut(const Shortcut& shortcut, const LauncherAction& command) = 0;

  // --- Notifications ------------------------------------------------------------------------
  virtual Status show_notification(Notification notification) = 0;
  // Takes down the notification with that tag and group, when it is still on screen; its
  // on_closed then reports ByApp. Nothing on screen is not an error.
  virtual Status withdraw_notification(std::string_view tag, std::string_view group) = 0;

  // --- Integration with the desktop ---------------------------------------------------------
  // Makes the desktop start this program at login with exactly `args` after its path.
  virtual Status enable_start_at_login(const std::vector<std::string>& args) = 0;
  // Makes links of `scheme` ("brindo") start this program with the link as its one argument.
  // The program's launcher entry, which claims the scheme, also offers `actions`.
  virtual Status register_url_scheme(std::string_view scheme,
                                     const std::vector<LauncherAction>& actions) = 0;
  // Opens a web, mail or phone link or a file with the user's default handler: the target goes
  // as one argument to the desktop's opener, never through a command interpreter. Does not
  // wait for the opener; a failure is dropped.
  virtual void open_external(std::string_view target) = 0;

  // --- The start ----------------------------------------------------------------------------
  // Tells the person why the program could not start (`message`, the line it also wrote to
  // standard error) in a message of the desktop's own, and returns once they closed it: a
  // program started from a launcher has no standard error anyone reads. Main thread, before
  // quit().
  virtual void tell_start_failure(std::string_view message) = 0;
};

}  // namespace brindo
