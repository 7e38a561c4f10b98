// The real program's shell and page in the WebKitGTK main window, on a generated database (run
// under run_under_xvfb.sh): the user goes to Next Actions, scrolls down and opens a task's
// editor; then the window's web process is killed, as a crash would end it, and the page that
// the window loads again comes back to the same view, scroll and open editor.
//
//   test_desktop_page_resume GENERATOR   (GENERATOR: the read benchmark, which builds the database)

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "core/base/json.h"
#include "desktop/desktop_platform.h"
#include "page/web_assets.h"
#include "shell/backups.h"
#include "shell/shell.h"
#include "shell/shell_clock.h"
#include "shell/shell_environment.h"
#include "shell/sync_backend.h"
#include "support/temp_dir.h"
#include "support/web_processes.h"

namespace brindo {
namespace {

const char* g_generator = nullptr;

// Helpers every step's script starts with: `until(check, what)` polls `check` every 50 ms until
// it gives a truthy value (which it answers) or 90 s have passed (then it throws `what`).
constexpr const char* kHelpers = R"JS(
const until = async (check, what) => {
  const end = Date.now() + 90000;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
};
const side = (label) =>
  [...document.querySelectorAll('.side-item')].find((b) => b.querySelector('.label')?.textContent === label);
const main = () => document.querySelector('main');
const kept = () => JSON.parse(sessionStorage.getItem('brindo.resume') || 'null');
)JS";

// Goes to Next Actions, scrolls down, opens the editor of a row in view, and waits until the
// page has kept all of that; marks this page so that a page loaded again is told from it.
constexpr const char* kVisit = R"JS(
await until(() => side('Next Actions'), 'the sidebar');
side('Next Actions').click();
await until(() => document.querySelector('.task-list[data-list="next"] .task'), 'Next');
await until(() => main().scrollHeight > main().clientHeight + 800, 'a list longer than the area');
main().scrollTop = 500;
await until(() => main().scrollTop >= 499, 'the scroll');
const area = main().getBoundingClientRect();
const row = [...document.querySelectorAll('.drop-wrap')].find((r) => {
  const box = r.getBoundingClientRect();
  return box.top > area.top + 20 && box.bottom < area.top + area.height / 2;
});
row.querySelector('.task').click();
const id = row.dataset.task;
await until(() => document.querySelector(`.inline-edit-wrap[data-task="${id}"]`), 'the editor');
// Opening the editor may move the area a little; what counts is where it ends up.
let scroll = -1;
await until(() => {
  const now = main().scrollTop;
  const settled = now === scroll && kept()?.selected === id && Math.abs(kept().scroll - now) < 1;
  scroll = now;
  return settled;
}, 'the place kept');
window.before_the_kill = true;
return JSON.stringify({ id, scroll });
)JS";

// In the page loaded again: waits for Next Actions, the editor and the scroll of `place`,
// and answers what it found.
constexpr const char* kBack = R"JS(
const found = () => ({
  old_page: !!window.before_the_kill,
  view: document.querySelector('.side-item.active .label')?.textContent ?? '',
  editor: document.querySelector('.inline-edit-wrap')?.dataset.task ?? '',
  scroll: main() ? Math.round(main().scrollTop) : -1,
});
try {
  await until(() => {
    const now = found();
    return now.view === 'Next Actions' && now.editor === place.id && Math.abs(now.scroll - place.scroll) <= 1;
  }, 'the place');
} catch {
  // what was found is answered below
}
return JSON.stringify(found());
)JS";

// Runs `body` (an async function's body, given `args` as `place`) in the page; gives the text it
// answers, or "error: ..." when it failed.
void run_js(WebKitWebView* view, const std::string& body, const Json& args,
            std::function<void(std::string)> done) {
  const std::string script =
      std::string(kHelpers) + "const place = " + json_compact(args) + ";\n" + body;
  auto* pending = new std::function<void(std::string)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(std::string)>> done(
            static_cast<std::function<void(std::string)>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(source), result, &error);
        std::string answer;
        if (value == nullptr) {
          answer = std::string("error: ") + (error != nullptr ? error->message : "no answer");
          g_clear_error(&error);
        } else {
          char* text = jsc_value_to_string(value);
          answer = text != nullptr ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        (*done)(std::move(answer));
      },
      pending);
}

// Drives the main window's page through the steps above once its web view is made.
class Resume {
 public:
  explicit Resume(Platform& platform) : platform_(platform) {}

  void install() {
    // A page that never comes back ends the run.
    g_timeout_add_seconds(
        240,
        +[](gpointer data) -> gboolean {
          auto* self = static_cast<Resume*>(data);
          ADD_FAILURE() << "timed out after " << self->loads_ << " page loads";
          self->platform_.quit(1);
          return G_SOURCE_REMOVE;
        },
        this);
    g_type_class_unref(g_type_class_ref(GTK_TYPE_CONTAINER));
    g_signal_add_emission_hook(g_signal_lookup("add", GTK_TYPE_CONTAINER), 0, on_add, this,
                               nullptr);
  }

 private:
  static gboolean on_add(GSignalInvocationHint*, guint count, const GValue* params, gpointer data) {
    if (count < 2) return TRUE;
    auto* self = static_cast<Resume*>(data);
    GObject* container = G_OBJECT(g_value_get_object(&params[0]));
    GObject* child = G_OBJECT(g_value_get_object(&params[1]));
    if (self->view_ == nullptr && GTK_IS_WINDOW(container) && WEBKIT_IS_WEB_VIEW(child) &&
        g_strcmp0(gtk_window_get_title(GTK_WINDOW(container)), "Brindo") == 0) {
      self->view_ = WEBKIT_WEB_VIEW(child);
      g_signal_connect(child, "load-changed", G_CALLBACK(on_load), self);
    }
    return TRUE;
  }

  static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<Resume*>(data);
    if (event != WEBKIT_LOAD_FINISHED) return;
    self->loads_ += 1;
    if (self->loads_ == 1) self->visit();
    if (self->loads_ == 2 && self->killed_) self->come_back();
  }

  void visit() {
    run_js(view_, kVisit, Json::object(), [this](std::string answer) {
      auto place = parse_json(answer);
      if (!place) {
        ADD_FAILURE() << "the visit: " << answer;
        return platform_.quit(1);
      }
      place_ = *place;
      killed_ = testing::kill_child_web_processes();
      EXPECT_GE(killed_, 1) << "no web process to kill";
      if (killed_ == 0) platform_.quit(1);
    });
  }

  void come_back() {
    run_js(view_, kBack, place_, [this](std::string answer) {
      auto found = parse_json(answer);
      if (!found) {
        ADD_FAILURE() << "after the kill: " << answer;
        return platform_.quit(1);
      }
      EXPECT_EQ((*found)["old_page"], false) << "the page was not loaded again";
      EXPECT_EQ((*found)["view"], "Next Actions");
      EXPECT_EQ((*found)["editor"], place_["id"]);
      EXPECT_NEAR((*found)["scroll"].get<double>(), place_["scroll"].get<double>(), 1.0) << answer;
      platform_.quit(0);
    });
  }

  Platform& platform_;
  WebKitWebView* view_ = nullptr;
  int loads_ = 0;
  int killed_ = 0;
  Json place_;
};

TEST(PageResume, TheMainWindowComesBackToItsViewScrollAndEditorAfterItsWebProcessIsKilled) {
  ASSERT_NE(g_generator, nullptr);
  testing::TempDir dir;
  const std::string db = (dir.path() / "brindo.db").string();
  const std::string build =
      std::string(g_generator) + " " + db + " --tasks 1000 --build-only > /dev/null 2>&1";
  ASSERT_EQ(std::system(build.c_str()), 0) << build;
  setenv("BRINDO_DB", db.c_str(), 1);

  char name[] = "brindo";
  char* argv[] = {name, nullptr};
  ShellEnvironment env = ShellEnvironment::from_process(1, argv);
  // Kept to the end, as the program keeps them: the shell's threads are detached and work on
  // its state until the process ends.
  Platform* platform = make_desktop_platform(web_page_assets(), env).release();
  auto* backups = new SnapshotBackups;
  auto* sync = new ServerSync;
  auto* shell = new Shell(ShellParts{*platform, SystemShellClock::instance(), *backups, *sync},
                          std::move(env));
  Resume resume(*platform);
  resume.install();
  EXPECT_EQ(shell->run(), 0);
}

}  // namespace
}  // namespace brindo

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) brindo::g_generator = argv[1];
  const int status = RUN_ALL_TESTS();
  std::fflush(nullptr);
  // As the program does: the shell's threads are detached and work on its state to the end.
  std::_Exit(status);
}
