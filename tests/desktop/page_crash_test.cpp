// The real program's shell and page in the WebKitGTK main window (run under run_under_xvfb.sh),
// under the crash restarter as the desktop program runs: the user opens a task's editor in Next
// Actions and types into its title without leaving it. When the program then crashes
// (SIGSEGV), the program the restarter starts again comes back to the editor with the typed
// title in its field, unsaved; when it is asked to quit instead, as `brindo --quit` asks it,
// its next start opens as any start does, with no editor open and nothing typed kept.
//
//   test_desktop_page_crash GENERATOR   (GENERATOR: the read benchmark, which builds the database)

#include <gtest/gtest.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/crash_restart.h"
#include "core/base/json.h"
#include "desktop/page_driver.h"

namespace brindo {
namespace {

// Opens the editor of a row of Next Actions by a click on its title, types into the title
// without leaving it, and waits until the page has kept the place and the typed title in its
// local storage, which outlives the program; answers the task, its title and what was typed.
constexpr const char* kType = R"JS(
const lasting = (key) => JSON.parse(localStorage.getItem(key) || 'null');
await until(() => side('Next Actions'), 'the sidebar');
side('Next Actions').click();
const row = await until(() => document.querySelector('.task-list[data-list="next"] .drop-wrap'), 'a row');
const { id, title, field } = await type_title(row);
await until(() => lasting('brindo.resume')?.selected === id && lasting('brindo.draft')?.text === field.value,
  'the place and the title kept');
return JSON.stringify({ id, title, typed: field.value });
)JS";

// In the page of the program started again: waits, when `place.crashed`, for the editor of the
// task with the typed title in its field; otherwise for Home and a moment more, for an editor
// that should not open. Answers what it found, with the title stored for the task.
constexpr const char* kLook = R"JS(
const found = async () => {
  const editor = document.querySelector('.inline-edit-wrap');
  return {
    view: document.querySelector('.side-item.active .label')?.textContent ?? '',
    home: !!document.querySelector('.home-card'),
    editor: editor?.dataset.task ?? '',
    field: editor?.querySelector('.detail-title')?.value ?? '',
    draft: localStorage.getItem('brindo.draft'),
    stored: (await window.webkit.messageHandlers.ipc.postMessage({ cmd: 'task', args: { id: place.id } })).row.title,
  };
};
try {
  if (place.crashed) {
    await until(() => document.querySelector(`.inline-edit-wrap[data-task="${place.id}"] .detail-title`)?.value === place.typed,
      'the editor with the typed title');
  } else {
    // Home, where a start opens: a place come back to would show by the next frames.
    await until(() => document.querySelector('.home-card'), 'Home');
    for (let i = 0; i < 10; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  }
} catch {
  // what was found is answered below
}
return JSON.stringify(await found());
)JS";

// The scenario's files: the first program writes the place there, the second what it found.
std::filesystem::path g_place;
std::filesystem::path g_found;
std::filesystem::path g_db;
bool g_crash = false;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// The first program: types, then crashes or quits.
class TypeThenEnd : public testing::PageSteps {
 public:
  using PageSteps::PageSteps;

 private:
  void loaded(int n) override {
    if (n != 1) return;
    testing::run_page_script(view_, kType, Json::object(), [this](const std::string& answer) {
      if (!parse_json(answer)) {
        std::fprintf(stderr, "typing: %s\n", answer.c_str());
        return platform_.quit(1);
      }
      write_file(g_place, answer);
      if (!g_crash) return platform_.quit(0);
      // A crash as the system ends a program on one, whatever handler a sanitizer installed.
      std::signal(SIGSEGV, SIG_DFL);
      std::raise(SIGSEGV);
    });
  }
};

// The program started again: looks at its page.
class Look : public testing::PageSteps {
 public:
  using PageSteps::PageSteps;

 private:
  void loaded(int n) override {
    if (n != 1) return;
    auto place = parse_json(read_file(g_place));
    if (!place) return platform_.quit(1);
    (*place)["crashed"] = g_crash;
    testing::run_page_script(view_, kLook, *place, [this](const std::string& answer) {
      write_file(g_found, answer);
      platform_.quit(0);
    });
  }
};

// The program as the restarter runs it: the first start types (it has the test's arguments),
// a start again after a crash (only the path) looks.
int program(int argc, char** /*argv*/) {
  const int status =
      argc > 1
          ? testing::run_program_on(
                g_db, [](Platform& platform) { return std::make_unique<TypeThenEnd>(platform); })
          : testing::run_program_on(
                g_db, [](Platform& platform) { return std::make_unique<Look>(platform); });
  std::fflush(nullptr);
  std::_Exit(status);
}

// Runs the program under the restarter (as `brindo` runs) on a fresh database and web view
// storage, crashing it or quitting it after the typing; after a quit, starts it once more.
// Answers the place typed and what the last start found.
struct Outcome {
  Json place;
  Json found;
};

Outcome run_scenario(bool crash, const char* name) {
  const auto db = testing::build_generated("--tasks 300 --projects 10");
  if (!db) return {};
  g_db = *db;
  g_crash = crash;
  g_place = db->parent_path() / "place.json";
  g_found = db->parent_path() / "found.json";
  // The web view's storage of each scenario apart, in the data folder it names.
  const std::filesystem::path data = db->parent_path() / "data";
  std::filesystem::create_directories(data);
  setenv("XDG_DATA_HOME", data.c_str(), 1);

  sigset_t mask;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  PosixRestarterSystem system;
  char path[] = "brindo";
  char first[] = "--test-first-start";
  char* argv[] = {path, first, nullptr};
  int status = run_restarter(2, argv, program, system);
  if (!crash && status == 0) {
    char* again[] = {path, nullptr};
    status = run_restarter(1, again, program, system);
  }
  // The restarter leaves this process's signals held.
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  EXPECT_EQ(status, 0) << name;
  Outcome outcome;
  auto place = parse_json(read_file(g_place));
  auto found = parse_json(read_file(g_found));
  EXPECT_TRUE(place && found) << name << ": the place " << read_file(g_place) << ", found "
                              << read_file(g_found);
  if (place) outcome.place = *place;
  if (found) outcome.found = *found;
  return outcome;
}

TEST(PageCrash, AfterACrashTheEditorAndATypedTitleComeBackUnsaved) {
  const Outcome out = run_scenario(true, "crash");
  ASSERT_TRUE(out.found.is_object());
  EXPECT_EQ(out.found["view"], "Next Actions");
  EXPECT_EQ(out.found["editor"], out.place["id"]) << out.found.dump();
  EXPECT_EQ(out.found["field"], out.place["typed"]) << out.found.dump();
  EXPECT_EQ(out.found["stored"], out.place["title"]) << "the typed title is not saved";
}

// A quit leaves the field being edited, which saves it, before the page goes.
TEST(PageCrash, AfterAQuitTheTypedTitleIsSavedAndTheNextStartOpensAsAnyStartDoes) {
  const Outcome out = run_scenario(false, "quit");
  ASSERT_TRUE(out.found.is_object());
  EXPECT_EQ(out.found["home"], true) << out.found.dump();
  EXPECT_EQ(out.found["editor"], "") << out.found.dump();
  EXPECT_EQ(out.found["draft"], nullptr) << out.found.dump();
  EXPECT_EQ(out.found["stored"], out.place["typed"]) << "the typed title is saved at the quit";
}

}  // namespace
}  // namespace brindo

int main(int argc, char** argv) { return brindo::testing::run_page_tests(argc, argv); }
