/*
 * Runs the program's real shell inside the test process on a throwaway database and steers its
 * page with scripts. A test's main enters through run_page_tests, which keeps the generator's
 * path; a test then picks or builds a database, and run_program_on starts the shell on it and
 * stays in shell->run() until something quits the platform. Meanwhile an installed hook catches
 * the web view, finished loads call the steps, and the steps go on from callback to callback.
 * Callbacks cross the C interfaces as plain pointers: a one-shot function is put on the heap and
 * freed by the callback that runs it.
 */
#include "desktop/page_driver.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "desktop/desktop_platform.h"
#include "page/web_assets.h"
#include "shell/backups.h"
#include "shell/shell.h"
#include "shell/shell_clock.h"
#include "shell/shell_environment.h"
#include "shell/sync_backend.h"
#include "support/temp_dir.h"

namespace brindo::testing {

// `type_title` waits for `:focus`, so the typing starts only once the editor holds the focus.
// Setting `value` from a script fires no event, hence the `input` event sent by hand.
const char* const kPageHelpers = R"JS(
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
const type_title = async (row) => {
  const id = row.dataset.task;
  const title = row.querySelector('.title-ink').textContent;
  row.querySelector('.task-title').click();
  const field = await until(
    () => document.querySelector(`.inline-edit-wrap[data-task="${id}"] .detail-title:focus`), 'the editor');
  field.value = title + ' (typed, not saved)';
  field.dispatchEvent(new Event('input', { bubbles: true }));
  return { id, title, field };
};
)JS";

void run_page_script(WebKitWebView* view, const std::string& body, const Json& args,
                     std::function<void(std::string)> done) {
  // JSON text is also a JavaScript expression, so args {"id":7} become `const place = {"id":7};`.
  // The body shares this scope and cannot declare `place` or a helper's name again at its top
  // level.
  const std::string script =
      std::string(kPageHelpers) + "const place = " + json_compact(args) + ";\n" + body;
  // The answer comes after this function has returned, so `done` has to live on the heap until
  // then.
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
        // A script that throws, as `until` does at its time limit, ends here. The "error: " prefix
        // keeps the answer from parsing as JSON, which run_page_json relies on.
        if (value == nullptr) {
          answer = std::string("error: ") + (error != nullptr ? error->message : "no answer");
          g_clear_error(&error);
        } else {
          // An object would turn into "[object Object]" here, which is why scripts return
          // JSON.stringify(...).
          char* text = jsc_value_to_string(value);
          answer = text != nullptr ? text : "";
          g_free(text);
          g_object_unref(value);
        }
        (*done)(std::move(answer));
      },
      pending);
}

void run_beside(const std::string& script, std::function<void()> done) {
  const char* argv[] = {"bash", "-c", script.c_str(), nullptr};
  GError* error = nullptr;
  GPid child = 0;
  // Without G_SPAWN_DO_NOT_REAP_CHILD, GLib would reap the child itself and the watch below could
  // not wait for it.
  if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                     nullptr, nullptr, &child, &error)) {
    ADD_FAILURE() << "cannot start bash: " << error->message;
    g_error_free(error);
    // The steps still go on, with the failure recorded; `done` then runs before run_beside
    // returns.
    return done();
  }
  // The exit status is ignored: `done` also runs after a script that failed.
  g_child_watch_add(
      child,
      +[](GPid pid, gint, gpointer data) {
        g_spawn_close_pid(pid);
        std::unique_ptr<std::function<void()>> then(static_cast<std::function<void()>*>(data));
        (*then)();
      },
      new std::function<void()>(std::move(done)));
}

void run_page_json(WebKitWebView* view, Platform& platform, const std::string& body,
                   const Json& args, std::function<void(Json)> then) {
  run_page_script(view, body, args, [&platform, then = std::move(then)](std::string answer) {
    auto found = parse_json(answer);
    if (!found) {
      ADD_FAILURE() << answer;
      return platform.quit(1);
    }
    then(*found);
  });
}

void PageSteps::install() {
  g_timeout_add_seconds(
      540,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<PageSteps*>(data);
        ADD_FAILURE() << "timed out after " << self->loads_ << " page loads";
        self->platform_.quit(1);
        return G_SOURCE_REMOVE;
      },
      this);
  // The main window's web view, as GTK puts it into the window titled "Brindo".
  g_type_class_unref(g_type_class_ref(GTK_TYPE_CONTAINER));
  // The "add" signal can be looked up only once GtkContainer's class is initialised, which the
  // class reference above sees to. The hook sees this signal from every container, so it filters
  // for the one wanted; TRUE keeps it waiting.
  g_signal_add_emission_hook(
      g_signal_lookup("add", GTK_TYPE_CONTAINER), 0,
      +[](GSignalInvocationHint*, guint count, const GValue* params, gpointer data) -> gboolean {
        if (count < 2) return TRUE;
        GObject* container = G_OBJECT(g_value_get_object(&params[0]));
        GObject* child = G_OBJECT(g_value_get_object(&params[1]));
        // The title is compared at the moment of adding, so the window must already bear it by
        // then.
        if (!GTK_IS_WINDOW(container) || !WEBKIT_IS_WEB_VIEW(child) ||
            g_strcmp0(gtk_window_get_title(GTK_WINDOW(container)), "Brindo") != 0)
          return TRUE;
        auto* self = static_cast<PageSteps*>(data);
        self->view_ = WEBKIT_WEB_VIEW(child);
        g_signal_connect(child, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer steps) {
                           auto* self = static_cast<PageSteps*>(steps);
                           // One load reports several stages, such as started and committed; only
                           // the finished one counts.
                           if (event != WEBKIT_LOAD_FINISHED) return;
                           self->loads_ += 1;
                           self->loaded(self->loads_);
                         }),
                         self);
        // FALSE removes the hook: one web view is enough.
        return FALSE;
      },
      this, nullptr);
}

const char* g_generator = nullptr;

namespace {

// A temporary folder for the test's database, kept to the end of the process with everything
// below: the shell's threads are detached and work on its state until the process ends.
std::string new_database_path() { return ((new TempDir)->path() / "brindo.db").string(); }

}  // namespace

int run_program_on(const std::filesystem::path& db,
                   const std::function<std::unique_ptr<PageSteps>(Platform&)>& steps,
                   const AfterRun& after) {
  // Overwrites an earlier value, so a second run in the same process gets its own database.
  setenv("BRINDO_DB", db.c_str(), 1);
  char name[] = "brindo";
  char* argv[] = {name, nullptr};
  ShellEnvironment env = ShellEnvironment::from_process(1, argv);
  Platform* platform = make_desktop_platform(web_page_assets(), env).release();
  auto* backups = new SnapshotBackups;
  auto* sync = new ServerSync;
  auto* threads = new ThreadGroup;
  auto* clock = new SystemShellClock(threads->stop_token());
  // `env` is moved from only here, after the platform was made with it; the clock above likewise
  // needs `threads` first, for its stop token.
  auto* shell = new Shell(ShellParts{*platform, *clock, *threads, *backups, *sync}, std::move(env));
  const std::unique_ptr<PageSteps> driver = steps(*platform);
  driver->install();
  const int status = shell->run();
  if (after) after(*shell, db);
  return status;
}

std::optional<std::filesystem::path> build_generated(const std::string& shape) {
  if (g_generator == nullptr) {
    ADD_FAILURE() << "no generator given";
    return std::nullopt;
  }
  const std::string db = new_database_path();
  // The shell splits `shape` into words, so "--tasks 300 --projects 10" reaches the generator as
  // four arguments. Its output is dropped, so a failure reports the command itself.
  const std::string build =
      std::string(g_generator) + " " + db + " " + shape + " --build-only > /dev/null 2>&1";
  if (std::system(build.c_str()) != 0) {
    ADD_FAILURE() << build;
    return std::nullopt;
  }
  return db;
}

int run_program_on_generated(const std::string& shape,
                             const std::function<std::unique_ptr<PageSteps>(Platform&)>& steps,
                             const AfterRun& after) {
  const auto db = build_generated(shape);
  // -1 also fails a test that expects status 0.
  return db ? run_program_on(*db, steps, after) : -1;
}

int run_program_on_long_list(const std::function<std::unique_ptr<PageSteps>(Platform&)>& steps,
                             const AfterRun& after) {
  const char* built = std::getenv("BRINDO_LONG_LIST_DB");
  if (built == nullptr || *built == '\0') return run_program_on_generated("", steps, after);
  // The run works on a copy because the built database is shared with other tests, and a run may
  // change its data.
  const std::string db = new_database_path();
  std::error_code error;
  std::filesystem::copy_file(built, db, error);
  if (error) {
    ADD_FAILURE() << "copying " << built << ": " << error.message();
    return -1;
  }
  return run_program_on(db, steps, after);
}

int run_page_tests(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has taken its own flags out of argv: with `--gtest_filter=X gen`, argv[1] is
  // now `gen`.
  if (argc > 1) g_generator = argv[1];
  const int status = RUN_ALL_TESTS();
  // _Exit runs no destructors and need not flush stdio, so buffered output is written out first.
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace brindo::testing
