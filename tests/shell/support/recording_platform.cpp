/*
 * Stands in for the desktop in tests: it carries out no real window, tray or notification work but
 * keeps a log line and the resulting state, which the tests read back. run() remembers the shell's
 * hooks and returns after on_ready(), and from then on the test plays the user by calling methods
 * that pass events to those hooks. One mutex guards the state. It is not recursive, so hooks and
 * callbacks run without it, because they may call the platform again.
 */
#include "shell/support/recording_platform.h"

#include <algorithm>

namespace brindo::testing {

// Returns instead of looping: 0 when handing over to a running instance, 101 when the main window
// cannot be made, otherwise the quit status or kStillRunning. The hooks are kept by pointer, so
// they must live for as long as the test sends events.
int RecordingPlatform::run(const LaunchOptions& options, PlatformHooks& hooks) {
  {
    std::lock_guard lock(mutex_);
    hooks_ = &hooks;
    if (options.single_instance && another_instance_) {
      calls_.push_back("hand over to the running instance");
      return 0;
    }
  }
  if (auto made = create_window(options.main_window); !made) return 101;
  // Called without the lock, since the shell sets up its tray, shortcut and windows from here
  // through this same object.
  hooks.on_ready();
  std::lock_guard lock(mutex_);
  return quit_status_.value_or(kStillRunning);
}

void RecordingPlatform::quit(int status) {
  std::lock_guard lock(mutex_);
  calls_.push_back("quit " + std::to_string(status));
  // The first status wins: quit(0) followed by quit(1) leaves 0, though both are logged.
  if (!quit_status_) quit_status_ = status;
}

// Runs the work at once on the caller's thread, so it is done when post() returns. The lock is not
// taken, which lets the work call the platform.
void RecordingPlatform::post(std::function<void()> work) { work(); }

// Expects mutex_ to be held. The line is logged before the failure is looked up, so a test also
// sees attempts that failed; callers return on failure before changing any state.
Status RecordingPlatform::check(const std::string& operation, std::string line) {
  calls_.push_back(std::move(line));
  if (failing_.contains(operation)) return brindo::fail(operation + " failed");
  return {};
}

Status RecordingPlatform::create_window(const WindowSpec& spec) {
  std::lock_guard lock(mutex_);
  BRINDO_TRY(check("create_window", "create_window " + spec.label + " " + spec.page));
  // A second window with the same label replaces the first one's state.
  windows_[spec.label] = WindowState{spec, spec.visible, spec.title};
  return {};
}

bool RecordingPlatform::has_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  return windows_.contains(label);
}

// Shared by the operations that need only a label. The call is logged even when the window is
// unknown, which is the one way it fails. visible_after counts only when set_visible is true, so
// focusing or centring a hidden window leaves it hidden.
Status RecordingPlatform::window_op(const char* op, std::string_view label, bool visible_after,
                                    bool set_visible) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::string(op) + " " + std::string(label));
  auto it = windows_.find(label);
  if (it == windows_.end()) return brindo::fail("no window " + std::string(label));
  if (set_visible) it->second.visible = visible_after;
  return {};
}

Status RecordingPlatform::show_window(std::string_view label) {
  return window_op("show_window", label, true, true);
}
Status RecordingPlatform::hide_window(std::string_view label) {
  return window_op("hide_window", label, false, true);
}
// Minimising is not modelled; the log line is the only trace.
Status RecordingPlatform::unminimize_window(std::string_view label) {
  return window_op("unminimize_window", label, false, false);
}
Status RecordingPlatform::focus_window(std::string_view label) {
  return window_op("focus_window", label, false, false);
}
Status RecordingPlatform::center_window(std::string_view label) {
  return window_op("center_window", label, false, false);
}

Status RecordingPlatform::set_window_title(std::string_view label, std::string_view title) {
  std::lock_guard lock(mutex_);
  calls_.push_back("set_window_title " + std::string(label) + " " + std::string(title));
  auto it = windows_.find(label);
  if (it == windows_.end()) return brindo::fail("no window " + std::string(label));
  it->second.title = title;
  return {};
}

Status RecordingPlatform::emit(std::string_view name, const Json& payload) {
  std::lock_guard lock(mutex_);
  // The payload is logged as compact JSON, so an event without data reads "emit capture-open
  // null".
  calls_.push_back("emit " + std::string(name) + " " + payload.dump());
  emitted_.push_back({std::string(name), payload});
  return {};
}

// Holds a single tray; creating another replaces it together with its icon and tooltip.
Status RecordingPlatform::create_tray(const TraySpec& spec) {
  std::lock_guard lock(mutex_);
  BRINDO_TRY(check("create_tray", "create_tray " + spec.id));
  tray_ = spec;
  tray_icon_ = spec.icon;
  tray_tooltip_ = spec.tooltip;
  return {};
}

bool RecordingPlatform::has_tray(std::string_view id) {
  std::lock_guard lock(mutex_);
  return tray_ && tray_->id == id;
}

Status RecordingPlatform::set_tray_icon(std::string_view id, const Image& icon) {
  std::lock_guard lock(mutex_);
  BRINDO_TRY(check("set_tray_icon", "set_tray_icon " + std::string(id)));
  tray_icon_ = icon;
  return {};
}

Status RecordingPlatform::set_tray_tooltip(std::string_view id, std::string_view tooltip) {
  std::lock_guard lock(mutex_);
  calls_.push_back("set_tray_tooltip " + std::string(id) + " " + std::string(tooltip));
  tray_tooltip_ = tooltip;
  return {};
}

std::optional<Image> RecordingPlatform::default_window_icon() {
  std::lock_guard lock(mutex_);
  return default_icon_;
}

// Not a real image, just the first bytes of a PNG and the size as text, so that results for
// different sizes differ.
Result<std::string> RecordingPlatform::logo_png(int size) {
  return "\x89PNG logo " + std::to_string(size);
}

// Logs the overlay by its width, or "none" without one, as in "set_badge main 24 5".
Status RecordingPlatform::set_badge(std::string_view label, const std::optional<Image>& overlay,
                                    std::int64_t count) {
  std::lock_guard lock(mutex_);
  BRINDO_TRY(check("set_badge", "set_badge " + std::string(label) + " " +
                                    (overlay ? std::to_string(overlay->width) : "none") + " " +
                                    std::to_string(count)));
  badge_ = Badge{std::string(label), overlay, count};
  return {};
}

// Keeps the latest shortcut only; the launcher action is not recorded.
Status RecordingPlatform::register_shortcut(const Shortcut& shortcut, const LauncherAction&) {
  std::lock_guard lock(mutex_);
  BRINDO_TRY(check("register_shortcut", "register_shortcut " + shortcut.key));
  shortcut_ = shortcut;
  return {};
}

Status RecordingPlatform::show_notification(Notification notification) {
  std::lock_guard lock(mutex_);
  BRINDO_TRY(check("show_notification", "notify " + notification.tag + " " + notification.title));
  // Two lists are kept: notifications_ is the full history, on_screen_ what the user would see
  // now. This one takes a copy, as the original is moved into the other below.
  notifications_.push_back(notification);
  if (!notification.tag.empty()) {
    // A new notification takes the place of one with the same tag and group, without on_closed
    // being called for the old one. Those with an empty tag pile up instead.
    std::erase_if(on_screen_, [&](const Notification& n) {
      return n.tag == notification.tag && n.group == notification.group;
    });
  }
  on_screen_.push_back(std::move(notification));
  return {};
}

// Expects mutex_ to be held. It hands the notification out by value, so the caller can run its
// callbacks after letting go of the lock.
std::optional<Notification> RecordingPlatform::take_on_screen(std::string_view tag) {
  auto it = std::find_if(on_screen_.begin(), on_screen_.end(),
                         [&](const Notification& n) { return n.tag == tag; });
  if (it == on_screen_.end()) return std::nullopt;
  Notification n = std::move(*it);
  on_screen_.erase(it);
  return n;
}

// Withdrawing something that is not on screen is logged and succeeds. Otherwise on_closed hears
// ByApp, after the lock is released.
Status RecordingPlatform::withdraw_notification(std::string_view tag, std::string_view group) {
  std::optional<Notification> gone;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back("withdraw " + std::string(tag) + " " + std::string(group));
    gone = take_on_screen(tag);
  }
  if (gone && gone->on_closed) gone->on_closed(NotificationClosed::ByApp);
  return {};
}

Status RecordingPlatform::enable_start_at_login(const std::vector<std::string>& args) {
  std::lock_guard lock(mutex_);
  BRINDO_TRY(check("enable_start_at_login", "enable_start_at_login"));
  start_at_login_ = args;
  return {};
}

Status RecordingPlatform::register_url_scheme(std::string_view scheme,
                                              const std::vector<LauncherAction>& actions) {
  std::lock_guard lock(mutex_);
  BRINDO_TRY(check("register_url_scheme", "register_url_scheme " + std::string(scheme)));
  // Schemes add up over several calls, while the launcher actions are those of the last call.
  schemes_.emplace_back(scheme);
  launcher_actions_ = actions;
  return {};
}

bool RecordingPlatform::tray_host_present() {
  std::lock_guard lock(mutex_);
  return tray_host_;
}

void RecordingPlatform::set_tray_host(bool present) {
  std::lock_guard lock(mutex_);
  tray_host_ = present;
}

std::vector<LauncherAction> RecordingPlatform::launcher_actions() const {
  std::lock_guard lock(mutex_);
  return launcher_actions_;
}

void RecordingPlatform::open_external(std::string_view target) {
  std::function<void(const std::string&)> opener;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back("open_external " + std::string(target));
    opened_.emplace_back(target);
    // Copied under the lock and called outside it, so the opener may use the platform. The target
    // is recorded whether or not an opener is set.
    opener = opener_;
  }
  if (opener) opener(std::string(target));
}

void RecordingPlatform::tell_start_failure(std::string_view message) {
  std::lock_guard lock(mutex_);
  calls_.push_back("tell_start_failure " + std::string(message));
}

void RecordingPlatform::set_opener(std::function<void(const std::string&)> opener) {
  std::lock_guard lock(mutex_);
  opener_ = std::move(opener);
}

void RecordingPlatform::set_default_icon(std::optional<Image> icon) {
  std::lock_guard lock(mutex_);
  default_icon_ = std::move(icon);
}

void RecordingPlatform::set_another_instance_running(bool running) {
  std::lock_guard lock(mutex_);
  another_instance_ = running;
}

// From now on the named operation fails each time. The name must be one that is handed to check(),
// such as "create_tray" or "set_badge"; others have no effect. With "create_window", run() returns
// 101.
void RecordingPlatform::fail(const std::string& operation) {
  std::lock_guard lock(mutex_);
  failing_.insert(operation);
}

namespace {
// Turns an event sent before run() into a clear test error instead of a null dereference.
PlatformHooks& hooks_of(PlatformHooks* hooks) {
  if (hooks == nullptr) throw std::logic_error("the platform was not run");
  return *hooks;
}
}  // namespace

// Asks the shell first and gives its answer. When it refuses, the window stays on record, perhaps
// hidden by the hook itself.
bool RecordingPlatform::user_closes(std::string_view label) {
  PlatformHooks* hooks;
  {
    std::lock_guard lock(mutex_);
    hooks = hooks_;
  }
  bool closes = hooks_of(hooks).on_close_requested(label);
  if (closes) {
    {
      std::lock_guard lock(mutex_);
      // Removed before the hook runs, so has_window() is already false when the shell hears of it.
      windows_.erase(std::string(label));
    }
    hooks->on_window_destroyed(label);
  }
  return closes;
}

// The window goes without the shell being asked, so on_close_requested() is not called.
void RecordingPlatform::window_destroyed(std::string_view label) {
  {
    std::lock_guard lock(mutex_);
    windows_.erase(std::string(label));
  }
  hooks_of(hooks_).on_window_destroyed(label);
}

void RecordingPlatform::tray_menu(std::string_view id) { hooks_of(hooks_).on_tray_menu(id); }

void RecordingPlatform::tray_pointer(TrayPointer event) { hooks_of(hooks_).on_tray_pointer(event); }

// The hook runs on the caller's thread, so a test can check its direct effects as soon as this
// returns.
void RecordingPlatform::shortcut(const Shortcut& shortcut, bool pressed) {
  hooks_of(hooks_).on_shortcut(shortcut, pressed);
}

// Plays another start of the program reported to this running one. The reverse case, where this
// run hands over, is set with set_another_instance_running().
void RecordingPlatform::second_start(const std::vector<std::string>& args) {
  hooks_of(hooks_).on_second_instance(args, "/");
}

// Presses an action and, when `then` is given, closes the notification for that reason afterwards.
// Without it the notification stays on screen and can be pressed again. Throws when no
// notification has the tag.
void RecordingPlatform::press_notification(std::string_view tag, std::string_view action,
                                           std::optional<NotificationClosed> then) {
  std::optional<Notification> pressed;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(on_screen_.begin(), on_screen_.end(),
                           [&](const Notification& n) { return n.tag == tag; });
    if (it == on_screen_.end()) throw std::logic_error("no notification " + std::string(tag));
    pressed = *it;
    // Taken off before the callbacks run, so one that on_action shows under the same tag is not
    // removed by mistake.
    if (then) on_screen_.erase(it);
  }
  if (pressed->on_action) pressed->on_action(action);
  if (then && pressed->on_closed) pressed->on_closed(*then);
}

// Unlike withdraw_notification(), a missing tag throws here, since a user cannot close what is not
// shown.
void RecordingPlatform::close_notification(std::string_view tag, NotificationClosed reason) {
  std::optional<Notification> gone;
  {
    std::lock_guard lock(mutex_);
    gone = take_on_screen(tag);
  }
  if (!gone) throw std::logic_error("no notification " + std::string(tag));
  if (gone->on_closed) gone->on_closed(reason);
}

// Like the other getters, gives a copy made under the lock, so a test can go through it while
// shell threads go on logging.
std::vector<std::string> RecordingPlatform::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// Empties only the log; windows, emitted events and notifications stay as they are.
void RecordingPlatform::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

std::vector<RecordingPlatform::Emitted> RecordingPlatform::emitted() const {
  std::lock_guard lock(mutex_);
  return emitted_;
}

// Payloads come in the order they were emitted, counted from the start of the test.
std::vector<Json> RecordingPlatform::emitted(std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::vector<Json> payloads;
  for (const auto& e : emitted_) {
    if (e.name == name) payloads.push_back(e.payload);
  }
  return payloads;
}

// No value means the window was never made or is destroyed; a hidden one still gives a state, with
// visible false.
std::optional<RecordingPlatform::WindowState> RecordingPlatform::window(
    std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::optional<TraySpec> RecordingPlatform::tray() const {
  std::lock_guard lock(mutex_);
  return tray_;
}

std::optional<Image> RecordingPlatform::tray_icon() const {
  std::lock_guard lock(mutex_);
  return tray_icon_;
}

std::string RecordingPlatform::tray_tooltip() const {
  std::lock_guard lock(mutex_);
  return tray_tooltip_;
}

// Has no value until a set_badge() succeeds. A cleared badge is still a value, with its count and
// no overlay.
std::optional<RecordingPlatform::Badge> RecordingPlatform::badge() const {
  std::lock_guard lock(mutex_);
  return badge_;
}

std::optional<Shortcut> RecordingPlatform::shortcut_registered() const {
  std::lock_guard lock(mutex_);
  return shortcut_;
}

std::vector<Notification> RecordingPlatform::notifications() const {
  std::lock_guard lock(mutex_);
  return notifications_;
}

// Gives the tags with the oldest first; an untagged notification appears as an empty string.
std::vector<std::string> RecordingPlatform::on_screen() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> tags;
  for (const auto& n : on_screen_) tags.push_back(n.tag);
  return tags;
}

// No value means it was never enabled, which differs from being enabled with an empty argument
// list.
std::optional<std::vector<std::string>> RecordingPlatform::start_at_login() const {
  std::lock_guard lock(mutex_);
  return start_at_login_;
}

std::vector<std::string> RecordingPlatform::schemes() const {
  std::lock_guard lock(mutex_);
  return schemes_;
}

std::vector<std::string> RecordingPlatform::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::optional<int> RecordingPlatform::quit_status() const {
  std::lock_guard lock(mutex_);
  return quit_status_;
}

}  // namespace brindo::testing
