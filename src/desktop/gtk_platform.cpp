#include "desktop/gtk_platform.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <csignal>

#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/base/check.h"
#include "core/settings/owner_only.h"
#include "desktop/app_icon.h"
#include "desktop/caret_rest.h"
#include "desktop/desktop_entry.h"
#include "desktop/earlier_quits.h"
#include "desktop/file_chooser.h"
#include "desktop/global_shortcut.h"
#include "desktop/grab_focus.h"
#include "desktop/main_thread.h"
#include "desktop/notifications.h"
#include "desktop/page_flush.h"
#include "desktop/page_reload.h"
#include "desktop/page_scheme.h"
#include "desktop/page_view.h"
#include "desktop/tray.h"
#include "desktop/tray_host.h"
#include "page/page_calls.h"
#include "shell/shell_open.h"

namespace brindo {
namespace {

constexpr int kIconSize = 64;
// The title of the message that says why the program could not start.
constexpr const char* kStartFailedTitle = "Brindo could not start";
// The running instance's answer to a start handed to it while it ends (EX_TEMPFAIL), and how
// long that start waits for the end: a quit waits up to 5 s for the page, then closes the store,
// which takes several times as long on a busy machine.
constexpr int kPrimaryEnding = 75;
constexpr gint64 kEndingWaitSeconds = 90;
// How often a start that failed against a running instance that then left the bus tries again.
constexpr int kVanishedTries = 3;
constexpr const char* kStillEnding =
    "Brindo is still closing after being told to quit. Start it again in a moment.";

struct Window {
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool want_visible = false;
  bool want_focus = false;   // asked for the focus before the loop ran (a start with --capture)
  bool page_loaded = false;  // its page's first load has ended
};

class GtkPlatform final : public Platform, public PageShell {
 public:
  explicit GtkPlatform(GtkPlatformConfig config)
      : config_(std::move(config)),
        dispatcher_(*this, [this](CommandCall call) { hooks().on_command(std::move(call)); }),
        page_handler_([this](PageCall call, PageReply reply) {
          dispatcher_.dispatch(std::move(call), std::move(reply));
        }) {}

  ~GtkPlatform() override {
    // The carets' watching outlives this platform (tests run several in one process).
    forget_caret_views();
    shortcuts_.reset();
    tray_host_.reset();
    tray_.reset();
    notes_.reset();
    for (auto& window : windows_) {
      g_signal_handlers_disconnect_by_data(window->window, this);
      g_signal_handlers_disconnect_by_data(window->view, this);
    }
    for (auto& window : windows_) gtk_widget_destroy(window->window);
    windows_.clear();
    if (context_ != nullptr) g_object_unref(context_);
    if (app_ != nullptr) g_object_unref(app_);
  }

  // --- The event loop ---------------------------------------------------------------------
  int run(const LaunchOptions& options, PlatformHooks& hooks) override {
    // The loop turns on the thread that built the platform, its main thread.
    BRINDO_CHECK(main_.is_current());
    options_ = options;
    hooks_ = &hooks;
    // SIGTERM (a logout, the restarter passing one on) ends the program as Quit does, its page's
    // waiting ticks stored first; a second one ends it at once.
    g_unix_signal_add(
        SIGTERM,
        +[](gpointer self) -> gboolean {
          static_cast<GtkPlatform*>(self)->quit(0);
          return G_SOURCE_REMOVE;
        },
        this);
    std::vector<char*> argv;
    argv.reserve(options.args.size() + 1);
    for (const std::string& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const gint64 deadline = g_get_monotonic_time() + kEndingWaitSeconds * G_USEC_PER_SEC;
    wait_for_earlier_quits(deadline);
    // A start that finds the program ending waits for it to end and runs in its place; so does
    // one whose call failed because the program left the bus before answering it.
    int status = run_application(argv);
    for (int tries = 0; !primary_ && met_an_ending(status, tries); ++tries) {
      if (!wait_until([&] { return !name_has_owner(options.app_id); }, deadline)) {
        std::fprintf(stderr, "%s: %s\n", kStartFailedTitle, kStillEnding);
        if (gtk_init_check(nullptr, nullptr)) tell_start_failure(kStillEnding);
        return kPrimaryEnding;
      }
      status = run_application(argv);
    }
    main_.set_running(false);
    return primary_ ? exit_status_ : status;
  }

  // The main window's page stores what it still holds first (page_flush.h).
  void quit(int status) override {
    // Set at once: a start the loop takes before the work below is told the program is ending.
    quit_asked_ = true;
    main_.post([this, status] {
      exit_status_ = status;
      if (quitting_) return;
      quitting_ = true;
      const Window* main = find(window_label::kMain);
      WebKitWebView* view = main != nullptr && main->page_loaded ? main->view : nullptr;
      // The keys typed before the quit reach the page first: its field holds them when it is
      // left and saved.
      after_input_given(view, kPageFlushBound, [this, view] {
        flush_page(view, kPageFlushBound, [this](bool) {
          if (app_ != nullptr) g_application_quit(G_APPLICATION(app_));
        });
      });
    });
  }

  void post(std::function<void()> work) override { main_.post(std::move(work)); }

  // --- Windows ----------------------------------------------------------------------------
  Status create_window(const WindowSpec& spec) override {
    return main_.call([&] { return make_window(spec); });
  }

  bool has_window(std::string_view label) override {
    bool found = false;
    (void)main_.call([&]() -> Status {
      found = find(label) != nullptr;
      return {};
    });
    return found;
  }

  Status show_window(std::string_view label) override {
    return with_window(label, [this](Window& w) {
      w.want_visible = true;
      load_page_now(w.view);
      hold_keys_until_ready(w.view);
      if (ready_) gtk_widget_show(w.window);
    });
  }

  Status hide_window(std::string_view label) override {
    // A window stays while keys typed into it are still on their way to its page (a thought
    // typed ahead into the capture window, stored by its first Enter while the next is held).
    return with_window(label, [this](Window& w) {
      hide_after_keys(w.view, [this, label = w.label] {
        if (Window* window = find(label)) {
          window->want_visible = false;
          gtk_widget_hide(window->window);
        }
      });
    });
  }

  Status unminimize_window(std::string_view label) override {
    return with_window(label, [](Window& w) { gtk_window_deiconify(GTK_WINDOW(w.window)); });
  }

  Status focus_window(std::string_view label) override {
    return with_window(label, [this](Window& w) {
      if (!ready_) {
        w.want_focus = true;
        return;
      }
      const guint32 time = event_time_ != 0 ? event_time_ : GDK_CURRENT_TIME;
      gtk_window_present_with_time(GTK_WINDOW(w.window), time);
    });
  }

  Status center_window(std::string_view label) override {
    return with_window(label, [](Window& w) { center_on_pointer_monitor(GTK_WINDOW(w.window)); });
  }

  Status set_window_title(std::string_view label, std::string_view title) override {
    const std::string text(title);
    return with_window(
        label, [&](Window& w) { gtk_window_set_title(GTK_WINDOW(w.window), text.c_str()); });
  }

  // --- Events to the page -----------------------------------------------------------------
  Status emit(std::string_view name, const Json& payload) override {
    const std::string event(name);
    return main_.call([&]() -> Status {
      for (auto& window : windows_) send_page_event(window->view, event, payload);
      return {};
    });
  }

  // --- Tray and badge ---------------------------------------------------------------------
  Status create_tray(const TraySpec& spec) override {
    return main_.call([&]() -> Status {
      tray_ = std::make_unique<Tray>(spec, config_.runtime_folder / "tray",
                                     [this](std::string_view id) { hooks().on_tray_menu(id); });
      return {};
    });
  }

  bool has_tray(std::string_view id) override {
    bool found = false;
    (void)main_.call([&]() -> Status {
      found = tray_ != nullptr && tray_->id() == id;
      return {};
    });
    return found;
  }

  Status set_tray_icon(std::string_view id, const Image& icon) override {
    return main_.call([&]() -> Status {
      if (tray_ == nullptr || tray_->id() != id)
        return fail("no tray " + std::string(id), ErrorKind::kNotFound);
      return tray_->set_icon(icon);
    });
  }

  Status set_tray_tooltip(std::string_view id, std::string_view tooltip) override {
    return main_.call([&]() -> Status {
      if (tray_ == nullptr || tray_->id() != id)
        return fail("no tray " + std::string(id), ErrorKind::kNotFound);
      tray_->set_tooltip(tooltip);
      return {};
    });
  }

  bool tray_host_present() override {
    bool present = false;
    (void)main_.call([&]() -> Status {
      present = tray_host_ != nullptr && tray_host_->present();
      return {};
    });
    return present;
  }

  std::optional<Image> default_window_icon() override { return draw_app_icon(kIconSize); }

  Result<std::string> logo_png(int size) override { return png_bytes(draw_app_icon(size)); }

  Status set_badge(std::string_view label, const std::optional<Image>&,
                   std::int64_t count) override {
    return main_.call([&]() -> Status {
      if (find(label) == nullptr)
        return fail("no window " + std::string(label), ErrorKind::kNotFound);
      GDBusConnection* bus =
          app_ != nullptr ? g_application_get_dbus_connection(G_APPLICATION(app_)) : nullptr;
      if (bus == nullptr) return {};  // no session bus: nobody to show a badge
      GVariantBuilder props;
      g_variant_builder_init(&props, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&props, "{sv}", "count", g_variant_new_int64(count > 0 ? count : 0));
      g_variant_builder_add(&props, "{sv}", "count-visible", g_variant_new_boolean(count > 0));
      const std::string app_uri = "application://" + options_.app_id + ".desktop";
      GError* error = nullptr;
      g_dbus_connection_emit_signal(bus, nullptr, "/com/mirel/brindo/launcher",
                                    "com.canonical.Unity.LauncherEntry", "Update",
                                    g_variant_new("(sa{sv})", app_uri.c_str(), &props), &error);
      if (error != nullptr) {
        std::string message = error->message;
        g_error_free(error);
        return fail(message);
      }
      return {};
    });
  }

  // --- Shortcut and notifications ---------------------------------------------------------
  Status register_shortcut(const Shortcut& shortcut, const LauncherAction& command) override {
    // The command line a desktop runs for its own shortcuts.
    std::string command_line;
    if (auto exe = own_executable()) {
      std::vector<std::string> words{exe->string()};
      words.insert(words.end(), command.args.begin(), command.args.end());
      for (const std::string& word : words) {
        char* quoted = g_shell_quote(word.c_str());
        command_line += (command_line.empty() ? "" : " ") + std::string(quoted);
        g_free(quoted);
      }
    }
    return main_.call([&]() -> Status {
      if (shortcuts_ == nullptr) {
        shortcuts_ = std::make_unique<GlobalShortcuts>(
            [this](const Shortcut& s, bool pressed, std::uint32_t time) {
              event_time_ = time;
              hooks().on_shortcut(s, pressed);
              event_time_ = 0;
            },
            config_.gnome_shortcut_marker);
      }
      return shortcuts_->add(shortcut, command.name, command_line);
    });
  }

  Status show_notification(Notification notification) override {
    return main_.call([&]() -> Status {
      if (notes_ == nullptr) return fail("the desktop is not running");
      return notes_->show(std::move(notification));
    });
  }

  Status withdraw_notification(std::string_view tag, std::string_view group) override {
    return main_.call([&]() -> Status {
      if (notes_ == nullptr) return {};
      return notes_->withdraw(tag, group);
    });
  }

  // --- Desktop integration ----------------------------------------------------------------
  Status enable_start_at_login(const std::vector<std::string>& args) override {
    const auto exe = BRINDO_TRY(own_executable());
    return write_autostart_entry(options_.app_id, exe, args, entry_icon());
  }

  Status register_url_scheme(std::string_view scheme,
                             const std::vector<LauncherAction>& actions) override {
    const auto exe = BRINDO_TRY(own_executable());
    return register_scheme_handler(options_.app_id, exe, scheme, entry_icon(), actions);
  }

  void open_external(std::string_view target) override { shell_open(target); }

  void tell_start_failure(std::string_view message) override {
    BRINDO_CHECK(main_.is_current());
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", kStartFailedTitle);
    const std::string text(message);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), kStartFailedTitle);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
  }

  // --- The page's shell calls -------------------------------------------------------------
  void emit_to_all(const std::string& event, const Json& payload) override {
    (void)emit(event, payload);
  }

  void choose_files(std::string_view window_label, bool multiple, const std::string& title,
                    PageReply done) override {
    Window* parent = find(window_label);
    run_file_chooser(parent != nullptr ? GTK_WINDOW(parent->window) : nullptr,
                     {.title = title.empty() ? "Open" : title, .multiple = multiple, .filters = {}},
                     [multiple, done = std::move(done)](std::vector<std::string> paths) {
                       Json answer;
                       if (multiple && !paths.empty()) {
                         answer = Json(paths);
                       } else if (!paths.empty()) {
                         answer = Json(paths[0]);
                       }
                       done(answer);
                     });
  }

 private:
  // The icon file the desktop entries name, installed once per run; none when it cannot be
  // written.
  std::string entry_icon() const {
    std::call_once(entry_icon_once_, [this] {
      auto icon = install_app_icon(options_.app_id);
      if (icon) entry_icon_ = icon->string();
    });
    return entry_icon_;
  }

  // Runs the program as the one instance, or hands the arguments to the one running; a fresh
  // application each time (one that has met the running instance stays its remote).
  int run_application(std::vector<char*>& argv) {
    if (app_ != nullptr) g_object_unref(app_);
    auto flags = G_APPLICATION_HANDLES_COMMAND_LINE;
    if (!options_.single_instance) flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
    app_ = gtk_application_new(options_.app_id.c_str(), flags);
    g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
    return g_application_run(G_APPLICATION(app_), int(argv.size() - 1), argv.data());
  }

  // Whether a start handed to a running instance met one that is ending: it said so, or the
  // call failed (GLib's status 1 and its message) while that instance has left the bus since.
  bool met_an_ending(int status, int tries) const {
    if (status == kPrimaryEnding) return true;
    return status != 0 && tries < kVanishedTries && !name_has_owner(options_.app_id);
  }

  // Whether a program holds the instance's name on the session bus (false without a bus).
  static bool name_has_owner(const std::string& name) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply != nullptr) {
      g_variant_get(reply, "(b)", &owned);
      g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned != FALSE;
  }

  // Waits until `done` gives true, asking every 100 ms until `deadline` (monotonic
  // microseconds); false when it still gives false then.
  static bool wait_until(const std::function<bool()>& done, gint64 deadline) {
    bool met = done();
    while (!met && g_get_monotonic_time() < deadline) {
      g_usleep(G_USEC_PER_SEC / 10);
      met = done();
    }
    return met;
  }

  // A start that hands over first lets the quitting starts that began before it end, so that
  // the program has taken their quit when it takes this start (earlier_quits.h). A start that
  // quits itself, or one that never hands over, does not wait. Past the deadline the start
  // goes on as it would have.
  void wait_for_earlier_quits(gint64 deadline) const {
    const auto& args = options_.args;
    if (!options_.single_instance || options_.quit_switch.empty() ||
        std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), options_.quit_switch) !=
            args.end())
      return;
    const auto start = this_start();
    if (!start) return;
    wait_until([&] { return earlier_quits(*start, options_.quit_switch).empty(); }, deadline);
  }

  static gint on_command_line(GApplication* app, GApplicationCommandLine* line, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    // A start handed to a program that is ending would show nothing: it is told to wait for the
    // end and run on its own.
    const bool remote = g_application_command_line_get_is_remote(line);
    if (remote && self->quit_asked_) return kPrimaryEnding;
    if (remote || self->primary_) {
      gint argc = 0;
      gchar** argv = g_application_command_line_get_arguments(line, &argc);
      std::vector<std::string> args(argv, argv + argc);
      g_strfreev(argv);
      const char* cwd = g_application_command_line_get_cwd(line);
      self->hooks().on_second_instance(args, cwd != nullptr ? cwd : "");
      return 0;
    }
    self->primary_ = true;
    g_application_hold(app);
    self->start_primary();
    return 0;
  }

  void start_primary() {
    main_.set_running(true);
    read_focus_through_grabs();
    rest_caret_when_idle([this] {
      std::vector<WebKitWebView*> views;
      views.reserve(windows_.size());
      for (auto& window : windows_) views.push_back(window->view);
      return views;
    });
    for (const auto& folder : config_.owner_only) {
      if (auto tightened = make_tree_owner_only(folder); !tightened) {
        std::fprintf(stderr, "web view storage: %s\n", tightened.error().full().c_str());
      }
    }
    GdkPixbuf* icon = pixbuf_from_image(draw_app_icon(kIconSize));
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
    context_ = make_web_context(config_.web_data, config_.web_cache);
    register_page_scheme(context_, &config_.assets);
    notes_ = std::make_unique<NotificationCenter>("Brindo", options_.app_id);
    tray_host_ =
        std::make_unique<TrayHostWatch>(g_application_get_dbus_connection(G_APPLICATION(app_)));
    if (auto made = make_window(options_.main_window); !made) {
      std::fprintf(stderr, "main window: %s\n", made.error().full().c_str());
    }
    hooks().on_ready();
    ready_ = true;
    for (auto& window : windows_) {
      if (window->want_visible) gtk_widget_show(window->window);
      if (window->want_visible && window->want_focus) {
        gtk_window_present_with_time(GTK_WINDOW(window->window), GDK_CURRENT_TIME);
      }
      window->want_focus = false;
    }
  }

  Status make_window(const WindowSpec& spec) {
    if (context_ == nullptr) return fail("the desktop is not running");
    if (find(spec.label) != nullptr) return fail("a window " + spec.label + " exists already");
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(widget);
    gtk_window_set_title(window, spec.title.c_str());
    gtk_window_set_default_size(window, spec.width, spec.height);
    // A fixed size is a minimum equal to the maximum: a GtkWindow that is not resizable takes
    // the web view's natural size instead of the given one.
    GdkGeometry hints{};
    int hint_mask = 0;
    if (!spec.resizable) {
      hints.min_width = hints.max_width = spec.width;
      hints.min_height = hints.max_height = spec.height;
      hint_mask = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
    } else if (spec.min_width > 0 || spec.min_height > 0) {
      hints.min_width = spec.min_width;
      hints.min_height = spec.min_height;
      hint_mask = GDK_HINT_MIN_SIZE;
    }
    if (hint_mask != 0)
      gtk_window_set_geometry_hints(window, nullptr, &hints, GdkWindowHints(hint_mask));
    gtk_window_set_decorated(window, spec.decorated);
    gtk_window_set_keep_above(window, spec.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, spec.skip_taskbar);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);

    // Every later window's page runs in the first window's web process: one process less to
    // start and to keep (the capture window's page alone held one of about 160 MiB).
    Window* first = windows_.empty() ? nullptr : windows_.front().get();
    WebKitWebView* view =
        make_page_view(context_, {spec.label, config_.developer_tools, config_.accelerated},
                       &page_handler_, &main_, first != nullptr ? first->view : nullptr);
    gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));
    // A view that shares the first window's process is drawn only once its page has loaded:
    // shown while its first page was loading in that process, the capture window's view (a
    // start with --capture) crashed the process about a second later.
    watch_page(widget, view,
               {.label = spec.label,
                .page = spec.page,
                .shares_first = first != nullptr,
                .presses = config_.web_data / ("key-presses-" + spec.label)});

    auto entry = std::make_unique<Window>();
    entry->label = spec.label;
    entry->window = widget;
    entry->view = view;
    entry->want_visible = spec.visible;
    if (first == nullptr) {
      load_page_now(view);
      g_signal_connect(view, "load-changed", G_CALLBACK(on_first_load_changed), this);
    } else if (first->page_loaded || spec.visible) {
      // Otherwise loaded once the first window's page has loaded, so that the first window's
      // start does not share its process with a second page's, or when the window is shown.
      load_page_now(view);
    }
    g_object_set_data_full(G_OBJECT(widget), "brindo-label", g_strdup(spec.label.c_str()), g_free);
    g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), this);
    windows_.push_back(std::move(entry));
    if (ready_ && spec.visible) gtk_widget_show(widget);
    return {};
  }

  static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    const char* label =
        static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "brindo-label"));
    return self->hooks().on_close_requested(label) ? FALSE : TRUE;
  }

  static void on_destroy(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<GtkPlatform*>(data);
    const std::string label =
        static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "brindo-label"));
    std::erase_if(self->windows_, [widget](const auto& w) { return w->window == widget; });
    for (auto& window : self->windows_) load_page_now(window->view);
    self->hooks().on_window_destroyed(label);
  }

  // The first window's page has loaded (or failed to), at the start or after its process
  // ended: the other windows load theirs.
  static void on_first_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* self = static_cast<GtkPlatform*>(data);
    for (auto& window : self->windows_) {
      if (window->view == view) window->page_loaded = true;
      load_page_now(window->view);
    }
  }

  static void center_on_pointer_monitor(GtkWindow* window) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return;
    int x = 0, y = 0;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    if (monitor == nullptr) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(window, &width, &height);
    gtk_window_move(window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  }

  Window* find(std::string_view label) {
    for (auto& window : windows_) {
      if (window->label == label) return window.get();
    }
    return nullptr;
  }

  template <class Op>
  Status with_window(std::string_view label, Op op) {
    return main_.call([&]() -> Status {
      Window* window = find(label);
      if (window == nullptr) return fail("no window " + std::string(label), ErrorKind::kNotFound);
      op(*window);
      return {};
    });
  }

  GtkPlatformConfig config_;
  MainThread main_;
  PageCallDispatcher dispatcher_;
  PageCallHandler page_handler_;
  LaunchOptions options_;
  // The shell's hooks, called on the main thread only.
  PlatformHooks& hooks() const {
    BRINDO_CHECK(main_.is_current());
    return *hooks_;
  }

  PlatformHooks* hooks_ = nullptr;
  bool quitting_ = false;                 // quit asked for: the page is storing what it holds
  std::atomic<bool> quit_asked_ = false;  // set by quit() at once, on any thread
  GtkApplication* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  std::vector<std::unique_ptr<Window>> windows_;
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<TrayHostWatch> tray_host_;
  std::unique_ptr<NotificationCenter> notes_;
  std::unique_ptr<GlobalShortcuts> shortcuts_;
  bool primary_ = false;
  bool ready_ = false;
  int exit_status_ = 0;
  guint32 event_time_ = 0;
  mutable std::once_flag entry_icon_once_;
  mutable std::string entry_icon_;
};

}  // namespace

std::unique_ptr<Platform> make_gtk_platform(GtkPlatformConfig config) {
  return std::make_unique<GtkPlatform>(std::move(config));
}

}  // namespace brindo
