#pragma once
// Drives the real program's main window in a desktop test: finds its web view as GTK puts it
// into the window titled "Brindo", and runs scripts in its page.

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/base/json.h"
#include "shell/platform.h"

namespace brindo {
class Shell;
}

namespace brindo::testing {

// Script helpers every page script starts with: `until(check, what)` polls `check` every 50 ms
// until it gives a truthy value (which it answers) or 90 s have passed (then it throws `what`);
// `side(label)` is the sidebar entry of that label; `main()` the scrolled main area;
// `type_title(row)` opens the editor of a list's row by a click on its title and types into the
// title without leaving it, answering {id, title, field}.
extern const char* const kPageHelpers;

// Runs `body` (an async function's body, given `args` as `place`) in the page, after the
// helpers; `done` gets the text it answers, or "error: ..." when it failed. Main thread only.
void run_page_script(WebKitWebView* view, const std::string& body, const Json& args,
                     std::function<void(std::string)> done);

// The same for a script that answers JSON text: `then` gets it parsed; any other answer (an
// error) fails the test and ends the run with `platform.quit(1)`.
void run_page_json(WebKitWebView* view, Platform& platform, const std::string& body,
                   const Json& args, std::function<void(Json)> then);

// Runs `script` in bash beside the page (xdotool sending a person's clicks and keys from the X
// server); `done` runs on the main thread once it has ended.
void run_beside(const std::string& script, std::function<void()> done);

// A test's steps in the main window's page: `loaded(n)` runs at the page's n-th finished load
// (1 for the first); the steps end the run with `platform_.quit`. A run that has not ended
// after nine minutes fails (on 100,000 tasks, a busy two-core machine takes several), before
// ctest's limit of ten ends the test without a word.
class PageSteps {
 public:
  explicit PageSteps(Platform& platform) : platform_(platform) {}
  virtual ~PageSteps() = default;
  PageSteps(const PageSteps&) = delete;
  PageSteps& operator=(const PageSteps&) = delete;

  // Call before the shell makes its windows.
  void install();

 protected:
  virtual void loaded(int n) = 0;

  Platform& platform_;
  WebKitWebView* view_ = nullptr;

 private:
  int loads_ = 0;
};

// The read benchmark that builds the test's database, as the test's first argument names it.
extern const char* g_generator;

// What a test does once the shell's run has ended: its shell (not yet shut down) and database.
using AfterRun = std::function<void(Shell& shell, const std::filesystem::path& db)>;

// Builds a database with the generator and its options `shape` (such as "--tasks 1000") in a
// temporary folder kept to the process's end; none (a failure added) when it could not.
std::optional<std::filesystem::path> build_generated(const std::string& shape);

// Runs the real program's shell on the database `db`, with `Steps` (a PageSteps) driving its
// page, until the steps quit; then `after`, if given. Answers the shell's exit status.
int run_program_on(const std::filesystem::path& db,
                   const std::function<std::unique_ptr<PageSteps>(Platform&)>& steps,
                   const AfterRun& after = {});

// Builds a database with the generator and its options `shape` (such as "--tasks 1000") in a
// temporary folder and runs the real program's shell on it, with `Steps` (a PageSteps) driving
// its page, until the steps quit; then `after`, if given. Answers the shell's exit status (-1
// when the database could not be built).
int run_program_on_generated(const std::string& shape,
                             const std::function<std::unique_ptr<PageSteps>(Platform&)>& steps,
                             const AfterRun& after = {});

// The same on a copy of the run's long list, the database of 100,000 tasks (the generator's
// whole shape) that ctest builds once for the tests that need it and names in
// BRINDO_LONG_LIST_DB; without that variable, as when the test runs by hand, it is generated
// here.
int run_program_on_long_list(const std::function<std::unique_ptr<PageSteps>(Platform&)>& steps,
                             const AfterRun& after = {});

// A desktop test's main: runs the tests (the first argument is the generator) and ends the
// process as the program does, its detached threads still working.
int run_page_tests(int argc, char** argv);

}  // namespace brindo::testing
