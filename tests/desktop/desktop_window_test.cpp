// The real desktop backend on a virtual display (run through run_under_xvfb.sh): the page in
// the main window answers calls and receives events, an attachment's bytes reach it as an
// ArrayBuffer, refused calls and navigation away from
// the app's page are stopped, both windows' pages run in one web process and load again when
// it is killed (one line on standard error each), the global shortcut shows the capture window,
// whose page captures a task, a notification's Done button completes it, a second start hands its
// link to the first, and the XDG desktop entries land where XDG says. A screenshot of the window
// goes to $BRINDO_SCREENSHOT_DIR.

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "commands/store_access/app_state.h"
#include "commands/worker_pool.h"
#include "desktop/gtk_platform.h"
#include "page/page_calls.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"
#include "support/web_processes.h"

namespace brindo {
AssetSet desktop_test_page();  // the test page (tests/desktop/page), embedded by the build
}

namespace brindo::testing {
namespace {

constexpr const char* kAppId = "com.mirel.brindo.test";
constexpr const char* kScheme = "brindo-test";
std::string g_self;  // this program's path, for the second start

const Shortcut kCaptureKeys{.ctrl = true, .alt = true, .key = "space"};

WindowSpec main_window_spec() {
  return {.label = "main",
          .page = "index.html",
          .title = "Brindo",
          .width = 1200,
          .height = 800,
          .min_width = 760,
          .min_height = 500};
}

WindowSpec capture_window_spec() {
  return {.label = "capture",
          .page = "index.html#capture",
          .title = "Capture",
          .width = 600,
          .height = 64,
          .resizable = false,
          .decorated = false,
          .always_on_top = true,
          .skip_taskbar = true,
          .visible = false};
}

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a program without waiting for it; its output goes to ours.
void spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                     &error)) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << error->message;
    g_error_free(error);
  }
}

// Whether a screenshot shows a drawn page: a window the web view has not painted yet is one
// or two flat colours, text brings dozens.
bool looks_drawn(const std::filesystem::path& png) {
  GError* error = nullptr;
  GdkPixbuf* image = gdk_pixbuf_new_from_file(png.c_str(), &error);
  if (image == nullptr) {
    g_clear_error(&error);
    return false;
  }
  const int channels = gdk_pixbuf_get_n_channels(image);
  const int stride = gdk_pixbuf_get_rowstride(image);
  const guchar* pixels = gdk_pixbuf_get_pixels(image);
  std::set<std::uint32_t> colours;
  for (int y = 0; y < gdk_pixbuf_get_height(image); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(image); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      colours.insert(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
    }
  }
  g_object_unref(image);
  return colours.size() > 16;
}

// A file's bytes as the page must get them: every value a byte can hold at either end.
constexpr unsigned char kAttachedBytes[] = {0, 1, 127, 128, 200, 254, 255, '{'};
constexpr const char* kAttachedBytesJson = "[0,1,127,128,200,254,255,123]";

bool has_event(const Json& report, const std::string& name) {
  for (const Json& event : report["events"]) {
    if (event["name"] == name) return true;
  }
  return false;
}

// Standard error into a file for a while (this process's and its new children's).
class StderrCapture {
 public:
  void start(const std::filesystem::path& file) {
    std::fflush(stderr);
    file_ = file;
    saved_ = ::dup(2);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  // Gives what was written since start.
  std::string stop() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    return read_text(file_);
  }

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

// Asks `ready` every 50 ms on the main loop until it gives true, then runs `then`; after 60 s
// the test fails with `what`, and `stuck` runs instead.
void when(std::function<bool()> ready, std::function<void()> then, std::string what,
          std::function<void()> stuck) {
  struct Wait {
    std::function<bool()> ready;
    std::function<void()> then;
    std::string what;
    std::function<void()> stuck;
    int looks = 0;
  };
  g_timeout_add(
      50,
      +[](gpointer data) -> gboolean {
        auto* wait = static_cast<Wait*>(data);
        if (wait->ready()) {
          auto then = std::move(wait->then);
          delete wait;
          then();
          return G_SOURCE_REMOVE;
        }
        if (++wait->looks < 1200) return G_SOURCE_CONTINUE;
        ADD_FAILURE() << "waited in vain: " << wait->what;
        auto stuck = std::move(wait->stuck);
        delete wait;
        stuck();
        return G_SOURCE_REMOVE;
      },
      new Wait{std::move(ready), std::move(then), std::move(what), std::move(stuck)});
}

// The chooser dialog on screen, or null.
GtkWidget* shown_file_chooser() {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* w = windows; w != nullptr; w = w->next) {
    auto* widget = GTK_WIDGET(w->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget)) found = widget;
  }
  g_list_free(windows);
  return found;
}

// Critical warnings of GTK and GDK since the test began.
int g_criticals = 0;

void count_criticals() {
  for (const char* domain : {"Gtk", "Gdk"}) {
    g_log_set_handler(
        domain, GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
        +[](const char* domain, GLogLevelFlags level, const char* message, gpointer) {
          ++g_criticals;
          g_log_default_handler(domain, level, message, nullptr);
        },
        nullptr);
  }
}

// The application side of the test: the real command router on a fresh database behind the
// platform's hooks, and a script of steps driven by what the pages report.
class DesktopScenario : public PlatformHooks {
 public:
  DesktopScenario(Platform& platform, bool expect_portal)
      : platform_(platform), expect_portal_(expect_portal) {
    state_ = std::move(open_app_state(dir_ / "brindo.db").value());
    services_.app = state_.get();
    services_.tapped = &tapped_;
    services_.files = &files_;
    sink_ = router_sink(router_, services_,
                        [this](std::function<void()> work) { pool_.spawn(std::move(work)); });
  }

  void on_ready() override {
    count_criticals();
    EXPECT_TRUE(platform_.create_window(capture_window_spec()));
    EXPECT_TRUE(platform_.create_tray({.id = "main",
                                       .tooltip = "Brindo",
                                       .menu = {{"open", "Open Brindo"}, {"quit", "Quit Brindo"}},
                                       .icon = platform_.default_window_icon()}));
    EXPECT_TRUE(platform_.set_tray_tooltip("main", "Brindo: 3 on Today"));
    EXPECT_TRUE(platform_.set_badge("main", std::nullopt, 3));
    auto shortcut =
        platform_.register_shortcut(kCaptureKeys, {"capture", "Quick capture", {"--capture"}});
    EXPECT_TRUE(shortcut) << shortcut.error().message();
    EXPECT_TRUE(platform_.enable_start_at_login({"--hidden"}));
    EXPECT_TRUE(platform_.register_url_scheme(
        kScheme, {{"capture", "Quick capture", {"--capture"}}, {"quit", "Quit", {"--quit"}}}));
    // Nothing may take longer than this; a stuck step fails the test instead of hanging.
    g_timeout_add_seconds(
        200,
        +[](gpointer self) {
          auto* s = static_cast<DesktopScenario*>(self);
          ADD_FAILURE() << "the scenario got stuck at step: " << s->step_;
          s->platform_.quit(1);
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void on_command(CommandCall call) override {
    if (call.name == "page_report") {
      const auto* args = std::get_if<Json>(&call.payload);
      call.reply(Json());
      if (args != nullptr) on_report(*args);
      return;
    }
    sink_(std::move(call));
  }

  bool on_close_requested(std::string_view) override { return true; }
  void on_window_destroyed(std::string_view) override {}
  void on_tray_menu(std::string_view) override {}
  void on_tray_pointer(const TrayPointer&) override {}

  void on_shortcut(const Shortcut& shortcut, bool pressed) override {
    if (!pressed || !(shortcut == kCaptureKeys)) return;
    EXPECT_TRUE(platform_.center_window("capture"));
    EXPECT_TRUE(platform_.show_window("capture"));
    EXPECT_TRUE(platform_.focus_window("capture"));
    EXPECT_TRUE(platform_.emit("capture-open", Json()));
  }

  void on_second_instance(const std::vector<std::string>& args,
                          const std::filesystem::path&) override {
    ASSERT_EQ(step_, "second start");
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[2], std::string(kScheme) + "://task/" + task_id_);
    step_ = "open-task";
    EXPECT_TRUE(platform_.emit("open-task", Json(task_id_)));
  }

  int finished() const { return finished_; }

 private:
  Result<Json> run(std::string_view name, Json args) {
    return router_.run(services_, name, CommandPayload(std::move(args)));
  }

  void on_report(const Json& report) {
    const bool main = report["label"] == "main";
    if (report["ready"] == true && !killed_) ready_.insert(report["label"].get<std::string>());
    if (step_ == "start" && main && report["ready"] == true) {
      EXPECT_EQ(report["calls"]["version"]["ok"], "0.2.112");
      EXPECT_EQ(report["heading"], "rgb(47, 111, 222)");  // the stylesheet applies
      EXPECT_TRUE(report["calls"]["sidebar"]["ok"].is_object()) << report.dump();
      step_ = "refused";
      EXPECT_TRUE(platform_.emit("test-refused", Json()));
    } else if (step_ == "refused" && main && report["calls"].contains("unknown")) {
      EXPECT_EQ(report["calls"]["refused"]["err"], "Command plugin:window|show not allowed by ACL");
      EXPECT_EQ(report["calls"]["unknown"]["err"], "Command no_such_command not found");
      step_ = "bytes";
      // The page makes garbage first: the answers after a full collection must still be read
      // back (an object, a file's bytes as a buffer).
      EXPECT_TRUE(platform_.emit("test-bytes", Json(attach_bytes())));
    } else if (step_ == "bytes" && main && report["calls"].contains("bytes")) {
      EXPECT_TRUE(report["calls"]["sidebar again"]["ok"].is_object()) << report.dump();
      EXPECT_EQ(report["calls"]["bytes"]["ok"]["kind"], "[object ArrayBuffer]") << report.dump();
      EXPECT_EQ(report["calls"]["bytes"]["ok"]["bytes"], Json::parse(kAttachedBytesJson));
      step_ = "synced";
      EXPECT_TRUE(platform_.emit("synced", Json(3)));
    } else if (step_ == "synced" && main && has_event(report, "synced")) {
      EXPECT_EQ(report["events"].back()["payload"], 3);
      step_ = "navigate";
      // The page is laid out; its picture reaches the display a little later (much later on
      // a loaded machine). Take it again until it shows the page, then go on.
      screenshot_when_drawn(expect_portal_ ? "desktop-main-portal.png" : "desktop-main.png",
                            [this] { EXPECT_TRUE(platform_.emit("test-navigate", Json())); });
    } else if (step_ == "navigate" && main && has_event(report, "test-navigate")) {
      EXPECT_EQ(report["href"], "brindo://app/index.html");
      step_ = "crash";
      // The capture window's page loads after the main window's, in the same process.
      when([this] { return ready_.contains("capture"); },
           [this] {
             killed_ = true;
             kill_web_processes();
           },
           "the capture window's page", [this] { platform_.quit(1); });
    } else if (step_ == "crash" && killed_ && report["ready"] == true && report["events"].empty()) {
      // A page that is ready and has heard no event yet was loaded again.
      EXPECT_TRUE(report["calls"]["sidebar"]["ok"].is_object()) << report.dump();
      reloaded_.insert(report["label"].get<std::string>());
      if (reloaded_.size() < 2) return;
      const std::string said = stderr_capture_.stop();
      for (const char* label : {"main", "capture"}) {
        EXPECT_NE(said.find("page: the web process of the " + std::string(label) +
                            " window crashed; loading its page again\n"),
                  std::string::npos)
            << said;
      }
      step_ = "file";
      EXPECT_TRUE(platform_.emit("test-file", Json()));
    } else if (step_ == "file" && main && report["filePick"] == true) {
      step_ = "file chosen";
      choose_file();
    } else if (step_ == "file chosen" && main && report["file"].is_object()) {
      EXPECT_EQ(report["file"]["name"], "tasks.zip");
      EXPECT_EQ(report["file"]["size"], 3);
      step_ = "file cancelled";
      cancel_file_chooser();
    } else if (step_ == "shortcut" && !main && has_event(report, "capture-open") &&
               report["visible"] == "visible") {
      step_ = "capture";
      EXPECT_TRUE(platform_.emit("test-capture", Json("Buy milk")));
    } else if (step_ == "capture" && main && has_event(report, "captured")) {
      step_ = "notification";
      show_done_notification();
    }
  }

  // Clicks the page's file input; in the chooser that opens (titled and filtered after what
  // the input accepts) picks tasks.zip.
  void choose_file() {
    std::ofstream(dir_.path() / "tasks.zip") << "zip";
    click_main_window();
    when([] { return shown_file_chooser() != nullptr; },
         [this] {
           GtkWidget* dialog = shown_file_chooser();
           EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Choose a .zip or .json file");
           std::vector<std::string> filters;
           GSList* list = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog));
           for (GSList* f = list; f != nullptr; f = f->next) {
             filters.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
           }
           g_slist_free(list);
           EXPECT_EQ(filters, (std::vector<std::string>{
                                  "Zip archives (*.zip) and JSON files (*.json)",
                                  "Zip archives (*.zip)", "JSON files (*.json)", "All files"}));
           const std::string file = (dir_.path() / "tasks.zip").string();
           gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), file.c_str());
           // The chooser takes the file once it has read its folder.
           when(
               [dialog, file] {
                 char* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
                 const bool taken = chosen != nullptr && file == chosen;
                 g_free(chosen);
                 return taken;
               },
               [dialog] { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT); },
               "the chooser taking tasks.zip", [this] { platform_.quit(1); });
         },
         "a file chooser", [this] { platform_.quit(1); });
  }

  // Opens the chooser again, types "/" (the location entry opens and takes the key's release
  // before it is drawn), closes the entry and then the chooser with Escape: nothing is picked,
  // and no critical warning is logged on the way.
  void cancel_file_chooser() {
    auto stuck = [this] { platform_.quit(1); };
    // The chooser's focused entry once it is drawn, or null.
    auto focused_entry = []() -> GtkEntry* {
      GtkWidget* dialog = shown_file_chooser();
      GtkWidget* focus = dialog != nullptr ? gtk_window_get_focus(GTK_WINDOW(dialog)) : nullptr;
      return focus != nullptr && GTK_IS_ENTRY(focus) && gtk_widget_get_realized(focus)
                 ? GTK_ENTRY(focus)
                 : nullptr;
    };
    // GTK lists the typed folder for the location entry's completion in the background; when
    // that listing ends after the entry has gone, GTK itself logs critical warnings. A person's
    // Escape comes after the listing: the folder's entries are there and their number has not
    // changed for a moment.
    struct Listing {
      int entries = 0;
      int same_looks = 0;
    };
    auto listing = std::make_shared<Listing>();
    auto entry_listed = [=] {
      GtkEntry* entry = focused_entry();
      GtkEntryCompletion* completion = entry != nullptr ? gtk_entry_get_completion(entry) : nullptr;
      GtkTreeModel* model =
          completion != nullptr ? gtk_entry_completion_get_model(completion) : nullptr;
      const int entries = model != nullptr ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
      listing->same_looks =
          entries > 0 && entries == listing->entries ? listing->same_looks + 1 : 0;
      listing->entries = entries;
      return listing->same_looks >= 6;
    };
    click_main_window();
    when([] { return shown_file_chooser() != nullptr; },
         [=, this] {
           spawn({"xdotool", "key", "slash"});
           when(
               entry_listed,
               [=, this] {
                 spawn({"xdotool", "key", "Escape"});
                 when([=] { return focused_entry() == nullptr; },
                      [=, this] {
                        spawn({"xdotool", "key", "Escape"});
                        when([] { return shown_file_chooser() == nullptr; },
                             [this] { after_file_chooser(); }, "Escape closing the chooser", stuck);
                      },
                      "Escape closing the location entry", stuck);
               },
               "the location entry", stuck);
         },
         "the chooser again", stuck);
  }

  void after_file_chooser() {
    EXPECT_EQ(g_criticals, 0);
    step_ = "shortcut";
    if (expect_portal_) {
      fire_portal_shortcut();
    } else {
      spawn({"xdotool", "key", "ctrl+alt+space"});
    }
  }

  static void click_main_window() {
    spawn({"bash", "-c",
           "xdotool mousemove --window \"$(xdotool search --onlyvisible --name '^Brindo$' | "
           "head -1)\" 600 400 click 1"});
  }

  // Attaches a file of kAttachedBytes to a task that leaves the inbox again; gives the
  // attachment's id.
  std::string attach_bytes() {
    const auto file = dir_.path() / "bytes.bin";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(kAttachedBytes), sizeof kAttachedBytes);
    auto task = run("capture", Json{{"title", "Holds a file"}});
    EXPECT_TRUE(task) << task.error().message();
    auto ids =
        run("add_attachments", Json{{"taskId", *task}, {"paths", Json::array({file.string()})}});
    EXPECT_TRUE(ids) << ids.error().message();
    EXPECT_TRUE(run("delete_task", Json{{"id", *task}}));
    return ids && ids->size() == 1 ? (*ids)[0].get<std::string>() : "";
  }

  // Kills the web processes of both windows, as a crash would end them; what goes to standard
  // error meanwhile is kept.
  void kill_web_processes() {
    stderr_capture_.start(dir_.path() / "stderr.txt");
    // Both windows' pages run in one web process.
    EXPECT_EQ(testing::kill_child_web_processes(), 1);
  }

  void fire_portal_shortcut() {
    spawn({"gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
           "--object-path", "/org/freedesktop/portal/desktop", "--method",
           "org.freedesktop.DBus.Mock.EmitSignal", "org.freedesktop.portal.GlobalShortcuts",
           "Activated", "osta{sv}",
           "[<objectpath '/org/freedesktop/portal/desktop/session/" + portal_sender() +
               "/brindo'>, <'brindo-CTRL+ALT+space'>, <uint64 0>, <@a{sv} {}>]"});
  }

  // The unique bus name of this process as the portal writes it into object paths.
  static std::string portal_sender() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    std::string name = g_dbus_connection_get_unique_name(bus) + 1;
    g_object_unref(bus);
    for (char& c : name) {
      if (c == '.') c = '_';
    }
    return name;
  }

  void show_done_notification() {
    auto inbox = ASSERT_VALUE(run("view", Json{{"view", Json{{"kind", "inbox"}}}}));
    ASSERT_EQ(inbox.size(), 1u) << inbox.dump();
    EXPECT_EQ(inbox[0]["title"], "Buy milk");
    task_id_ = inbox[0]["id"].get<std::string>();

    Notification note;
    note.tag = task_id_;
    note.group = "remind";
    note.title = "Buy milk";
    note.body = "Task due";
    note.sound = NotificationSound::Reminder;
    note.persistent = true;
    note.actions = {{"snooze", "Snooze 10 min"}, {"done", "Done"}};
    note.on_action = [this](std::string_view action) {
      EXPECT_EQ(action, "done");
      EXPECT_TRUE(run("complete", Json{{"id", task_id_}}));
      step_ = "second start";
      spawn({g_self, "--second-start", std::string(kScheme) + "://task/" + task_id_});
    };
    ASSERT_OK(platform_.show_notification(std::move(note)));
    // The mock server numbers notifications from 1; press this one's Done button.
    spawn({"gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
           "/org/freedesktop/Notifications", "--method", "org.freedesktop.DBus.Mock.EmitSignal",
           "org.freedesktop.Notifications", "ActionInvoked", "us", "[<uint32 1>, <'done'>]"});
  }

  // Takes screenshots of the display into `name` without holding up the main loop (the
  // window is painted there) until one shows the drawn page, then calls `then`. Without a folder
  // for screenshots it calls `then` at once; after 60 s of blank pictures the test fails and
  // goes on.
  void screenshot_when_drawn(const std::string& name, std::function<void()> then) {
    const char* folder = std::getenv("BRINDO_SCREENSHOT_DIR");
    if (folder == nullptr) return then();
    std::filesystem::create_directories(folder);
    shot_file_ = std::filesystem::path(folder) / name;
    shot_then_ = std::move(then);
    take_screenshot();
  }

  void take_screenshot() {
    std::string file = shot_file_.string();
    char* argv[] = {const_cast<char*>("import"), const_cast<char*>("-window"),
                    const_cast<char*>("root"), file.data(), nullptr};
    GPid pid = 0;
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr,
                       GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                       nullptr, &pid, &error)) {
      ADD_FAILURE() << "cannot start import: " << error->message;
      g_error_free(error);
      return shot_then_();
    }
    g_child_watch_add(
        pid,
        +[](GPid pid, gint, gpointer self) {
          g_spawn_close_pid(pid);
          auto* s = static_cast<DesktopScenario*>(self);
          if (looks_drawn(s->shot_file_)) return s->shot_then_();
          if (++s->blank_screenshots_ >= 120) {
            ADD_FAILURE() << s->shot_file_ << " stayed blank";
            return s->shot_then_();
          }
          g_timeout_add(
              500,
              +[](gpointer self) -> gboolean {
                static_cast<DesktopScenario*>(self)->take_screenshot();
                return G_SOURCE_REMOVE;
              },
              self);
        },
        this);
  }

 public:
  void on_open_task_report(const Json& report) {
    if (step_ == "open-task" && report["label"] == "main" && has_event(report, "open-task")) {
      EXPECT_EQ(report["events"].back()["payload"], task_id_) << report.dump();
      auto detail = ASSERT_VALUE(run("task", Json{{"id", task_id_}}));
      EXPECT_EQ(detail["row"]["status"], "done") << detail.dump();
      finished_ = 1;
      platform_.quit(0);
    }
  }

 private:
  Platform& platform_;
  bool expect_portal_;
  TempDir dir_;
  std::filesystem::path files_ = dir_.path() / "files";
  std::unique_ptr<AppState> state_;
  TappedTask tapped_;
  CommandServices services_;
  CommandRouter router_ = build_command_router();
  WorkerPool pool_{2};
  CommandSink sink_;
  std::string step_ = "start";
  std::set<std::string> ready_;     // the windows whose page was ready before the kill
  bool killed_ = false;             // the web process was killed: a ready page came back
  std::set<std::string> reloaded_;  // the windows whose page came back after the kill
  StderrCapture stderr_capture_;
  std::string task_id_;
  std::filesystem::path shot_file_;
  std::function<void()> shot_then_;
  int blank_screenshots_ = 0;
  int finished_ = 0;
};

// Reports go to both the step script and the last step's check.
class Scenario final : public DesktopScenario {
 public:
  using DesktopScenario::DesktopScenario;
  void on_command(CommandCall call) override {
    if (call.name == "page_report") {
      if (const auto* args = std::get_if<Json>(&call.payload)) on_open_task_report(*args);
    }
    DesktopScenario::on_command(std::move(call));
  }
};

std::unique_ptr<Platform> test_platform(const TempDir& dir) {
  return make_gtk_platform({.assets = desktop_test_page(),
                            .web_data = dir / "web",
                            .web_cache = dir / "web-cache",
                            .runtime_folder = dir / "run",
                            .owner_only = {}});
}

void run_scenario(bool expect_portal) {
  TempDir dir;
  auto platform = test_platform(dir);
  Scenario scenario(*platform, expect_portal);
  const int status = platform->run({.args = {g_self},
                                    .app_id = kAppId,
                                    .single_instance = true,
                                    .main_window = main_window_spec()},
                                   scenario);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(scenario.finished(), 1);

  const std::filesystem::path config = g_get_user_config_dir();
  const std::filesystem::path data = g_get_user_data_dir();
  const std::string autostart =
      read_text(config / "autostart" / (std::string(kAppId) + ".desktop"));
  EXPECT_NE(autostart.find(" --hidden\n"), std::string::npos) << autostart;
  const std::string launcher =
      read_text(data / "applications" / (std::string(kAppId) + ".desktop"));
  EXPECT_NE(launcher.find("MimeType=x-scheme-handler/brindo-test;"), std::string::npos) << launcher;
  EXPECT_NE(launcher.find(" %u\n"), std::string::npos) << launcher;
  EXPECT_NE(launcher.find("\nActions=capture;quit;\n"), std::string::npos) << launcher;
  EXPECT_NE(launcher.find(" --quit\n"), std::string::npos) << launcher;
  // Both entries show the program's icon, one file the desktop can read.
  for (const std::string& entry : {autostart, launcher}) {
    const auto icon = entry.find("\nIcon=/");
    ASSERT_NE(icon, std::string::npos) << entry;
    const std::string file = entry.substr(icon + 6, entry.find('\n', icon + 1) - icon - 6);
    EXPECT_TRUE(gdk_pixbuf_get_file_info(file.c_str(), nullptr, nullptr) != nullptr) << file;
  }
  EXPECT_NE(read_text(config / "mimeapps.list")
                .find("x-scheme-handler/brindo-test=" + std::string(kAppId) + ".desktop;"),
            std::string::npos);
}

TEST(DesktopWindow, PageBridgeKeybinderShortcutNotificationAndSecondStart) {
  if (std::getenv("BRINDO_TEST_PORTAL") != nullptr &&
      std::string(std::getenv("BRINDO_TEST_PORTAL")) == "1") {
    GTEST_SKIP() << "runs without the portal";
  }
  run_scenario(false);
}

TEST(DesktopWindow, PortalShortcut) {
  if (std::getenv("BRINDO_TEST_PORTAL") == nullptr ||
      std::string(std::getenv("BRINDO_TEST_PORTAL")) != "1") {
    GTEST_SKIP() << "needs the portal mock (run_under_xvfb.sh --portal)";
  }
  run_scenario(true);
}

bool env_is(const char* name, const char* value) {
  const char* set = std::getenv(name);
  return set != nullptr && std::string(set) == value;
}

// Runs a program to its end; gives whether it ended with status 0.
bool run_to_end(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  gint status = 0;
  GError* error = nullptr;
  const bool ran = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                nullptr, nullptr, nullptr, &status, &error);
  if (!ran) {
    ADD_FAILURE() << "cannot run " << argv[0] << ": " << error->message;
    g_error_free(error);
  }
  return ran && g_spawn_check_wait_status(status, nullptr);
}

// Hooks that do nothing: the second start, which hands its arguments to the running instance
// and ends, and the base of scenarios that need only a few.
class NoHooks : public PlatformHooks {
 public:
  void on_ready() override {}
  void on_command(CommandCall call) override { call.reply(Json()); }
  bool on_close_requested(std::string_view) override { return true; }
  void on_window_destroyed(std::string_view) override {}
  void on_tray_menu(std::string_view) override {}
  void on_tray_pointer(const TrayPointer&) override {}
  void on_shortcut(const Shortcut&, bool) override {}
  void on_second_instance(const std::vector<std::string>&, const std::filesystem::path&) override {}
};

// The tray host's watcher comes, a host registers with it, the watcher goes and comes back
// with a host: the platform's answer follows each step.
class TrayHostScenario final : public NoHooks {
 public:
  explicit TrayHostScenario(Platform& platform) : platform_(platform) {}

  void on_ready() override {
    EXPECT_FALSE(platform_.tray_host_present());
    start_watcher(false);
    // A watcher without a host shows no tray; a panel that registers its host does.
    ASSERT_TRUE(run_to_end({"gdbus", "wait", "--session", "--timeout", "60", kWatcher}));
    ASSERT_TRUE(
        run_to_end({"gdbus", "call", "--session", "--dest", kWatcher, "--object-path",
                    "/StatusNotifierWatcher", "--method",
                    std::string(kWatcher) + ".RegisterStatusNotifierHost", "org.test.Panel"}));
    await(true, "a host registered", [this] {
      stop_watcher();
      await(false, "the watcher left", [this] {
        start_watcher(true);
        await(true, "a watcher with a host came", [this] {
          stop_watcher();
          platform_.quit(0);
        });
      });
    });
  }

 private:
  static constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

  void start_watcher(bool host) {
    const std::string tmpl = std::string(std::getenv("BRINDO_TEST_HERE")) + "/sni_watcher.py";
    std::vector<std::string> argv{"/usr/bin/python3", "-m", "dbusmock", "--template", tmpl};
    if (!host) argv.insert(argv.end(), {"-p", R"({"host": false})"});
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                       &watcher_, &error)) {
      ADD_FAILURE() << "cannot start the watcher: " << error->message;
      g_error_free(error);
    }
  }

  void stop_watcher() {
    kill(watcher_, SIGTERM);
    waitpid(watcher_, nullptr, 0);
    g_spawn_close_pid(watcher_);
  }

  // Once the platform's answer is `present`, runs `then`.
  void await(bool present, const char* what, std::function<void()> then) {
    when([this, present] { return platform_.tray_host_present() == present; }, std::move(then),
         what,
         [this] {
           stop_watcher();
           platform_.quit(1);
         });
  }

  Platform& platform_;
  GPid watcher_ = 0;
};

TEST(DesktopTray, FollowsTheTrayHostAsItComesAndGoes) {
  if (!env_is("BRINDO_TEST_PORTAL", "0") || !env_is("BRINDO_TEST_WM", "0") ||
      !env_is("BRINDO_TEST_TRAY", "0")) {
    GTEST_SKIP() << "runs on the plain session, which has no watcher of its own";
  }
  TempDir dir;
  auto platform = test_platform(dir);
  TrayHostScenario scenario(*platform);
  const int status = platform->run({.args = {g_self},
                                    .app_id = "com.mirel.brindo.traytest",
                                    .single_instance = false,
                                    .main_window = main_window_spec()},
                                   scenario);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace brindo::testing

int main(int argc, char** argv) {
  brindo::testing::g_self = std::filesystem::canonical("/proc/self/exe").string();
  if (argc >= 2 && std::string(argv[1]) == "--second-start") {
    brindo::testing::TempDir dir;
    auto platform = brindo::testing::test_platform(dir);
    brindo::testing::NoHooks hooks;
    std::vector<std::string> args(argv, argv + argc);
    return platform->run({.args = args,
                          .app_id = brindo::testing::kAppId,
                          .main_window = brindo::testing::main_window_spec()},
                         hooks);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
