// The real program's shell and page in the WebKitGTK main window, on a generated database (run
// under run_under_xvfb.sh): the user goes to Next Actions, scrolls down and opens a task's
// editor; then the window's web process is killed, as a crash would end it, and the page that
// the window loads again comes back to the same view, scroll and open editor. Deep in a long
// list (a row some 3,000 down, of which the page draws only the rows near the scrolled area)
// the row at the top comes back to its place, and a title typed and not yet saved comes back
// in its field, unsaved.
//
//   test_desktop_page_resume GENERATOR   (GENERATOR: the read benchmark, which builds the database;
//   the long list may come built, see page_driver.h)

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/base/json.h"
#include "desktop/page_driver.h"
#include "support/web_processes.h"

namespace brindo {
namespace {

// Helpers of this test's scripts, after the driver's (`until`, `side`, `main`).
constexpr const char* kResumeHelpers = R"JS(
const kept = () => JSON.parse(sessionStorage.getItem('brindo.resume') || 'null');
const draft = () => JSON.parse(sessionStorage.getItem('brindo.draft') || 'null');
// The list items in the main area's top 300 px, from the first whose bottom is below the
// area's top: [task id, its top below the area's top]; none before the page draws its area.
const tops = () => {
  if (!main()) return [];
  const edge = main().getBoundingClientRect().top;
  return [...document.querySelectorAll('.task-list [data-task]')]
    .map((e) => [e.dataset.task, e.getBoundingClientRect()])
    .filter(([, box]) => box.bottom > edge + 1 && box.top < edge + 300)
    .map(([id, box]) => [id, Math.round(box.top - edge)]);
};
const ask = (cmd, args) => window.webkit.messageHandlers.ipc.postMessage({ cmd, args });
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

// Deep in Next Actions: scrolls until the rows drawn are 3,000 and more down, opens the editor
// of a row in the upper half by a click on its title, types into the title without leaving it,
// and waits until the page has kept the place and the typed title.
constexpr const char* kVisitDeep = R"JS(
await until(() => side('Next Actions'), 'the sidebar');
side('Next Actions').click();
await until(() => document.querySelector('.task-list[data-list="next"] .task'), 'Next');
const first_drawn = () =>
  Math.min(...[...document.querySelectorAll('.window-item[data-index]')].map((e) => Number(e.dataset.index)));
await until(() => {
  if (first_drawn() >= 3000) return true;
  main().scrollTop += 2000;
  return false;
}, 'rows 3,000 down');
const area = main().getBoundingClientRect();
const row = await until(
  () =>
    [...document.querySelectorAll('.drop-wrap')].find((r) => {
      const box = r.getBoundingClientRect();
      return box.top > area.top + 60 && box.bottom < area.top + area.height / 2;
    }),
  'a row in the upper half');
const index = Number(row.closest('.window-item').dataset.index);
const { id, title, field } = await type_title(row);
let seen = '';
const top = await until(() => {
  const now = JSON.stringify(tops()[0]);
  const settled = now === seen && kept()?.selected === id && kept().top?.id === tops()[0][0] &&
    kept().top.offset === tops()[0][1] && draft()?.text === field.value;
  seen = now;
  return settled && kept().top;
}, 'the place and the title kept');
window.before_the_kill = true;
return JSON.stringify({ id, index, title, typed: field.value, top });
)JS";

// In the page loaded again: waits for Next Actions, the editor with the typed title in its
// field, and the item that was at the top back at its place; answers what it found, with the
// title stored for the task.
constexpr const char* kBackDeep = R"JS(
const found = async () => {
  const editor = document.querySelector('.inline-edit-wrap');
  const at = tops().find(([id]) => id === place.top.id);
  return {
    old_page: !!window.before_the_kill,
    view: document.querySelector('.side-item.active .label')?.textContent ?? '',
    editor: editor?.dataset.task ?? '',
    field: editor?.querySelector('.detail-title')?.value ?? '',
    top: at ? at[1] : null,
    stored: (await ask('task', { id: place.id })).row.title,
  };
};
try {
  await until(() => {
    const editor = document.querySelector('.inline-edit-wrap');
    const at = tops().find(([id]) => id === place.top.id);
    return document.querySelector('.side-item.active .label')?.textContent === 'Next Actions' &&
      editor?.dataset.task === place.id && editor.querySelector('.detail-title')?.value === place.typed &&
      at && Math.abs(at[1] - place.top.offset) <= 1;
  }, 'the place');
} catch {
  // what was found is answered below
}
return JSON.stringify(await found());
)JS";

// What one run does: the visit before the kill, the look after it, and the checks of what the
// look found against the place the visit answered.
struct Scenario {
  const char* visit;
  const char* back;
  std::function<void(const Json& place, const Json& found, const std::string& answer)> check;
};

// Drives the main window's page through a scenario.
class Resume : public testing::PageSteps {
 public:
  Resume(Platform& platform, Scenario scenario)
      : PageSteps(platform), scenario_(std::move(scenario)) {}

 private:
  void loaded(int n) override {
    if (n == 1) visit();
    if (n == 2 && killed_) come_back();
  }

  void visit() {
    testing::run_page_script(view_, std::string(kResumeHelpers) + scenario_.visit, Json::object(),
                             [this](std::string answer) {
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
    testing::run_page_script(
        view_, std::string(kResumeHelpers) + scenario_.back, place_, [this](std::string answer) {
          auto found = parse_json(answer);
          if (!found) {
            ADD_FAILURE() << "after the kill: " << answer;
            return platform_.quit(1);
          }
          EXPECT_EQ((*found)["old_page"], false) << "the page was not loaded again";
          EXPECT_EQ((*found)["view"], "Next Actions");
          EXPECT_EQ((*found)["editor"], place_["id"]);
          scenario_.check(place_, *found, answer);
          platform_.quit(0);
        });
  }

  Scenario scenario_;
  int killed_ = 0;
  Json place_;
};

// Runs the real shell through `scenario` on a database of 1,000 generated tasks, or on the long
// list of 100,000.
void run_resume(bool long_list, Scenario scenario) {
  const auto steps = [&](Platform& platform) {
    return std::make_unique<Resume>(platform, std::move(scenario));
  };
  EXPECT_EQ(long_list ? testing::run_program_on_long_list(steps)
                      : testing::run_program_on_generated("--tasks 1000", steps),
            0);
}

// One run per process (ctest runs each with a filter): the shell and its platform live until
// the process ends.
TEST(PageResume, TheMainWindowComesBackToItsViewScrollAndEditorAfterItsWebProcessIsKilled) {
  run_resume(false,
             {kVisit, kBack, [](const Json& place, const Json& found, const std::string& answer) {
                EXPECT_NEAR(found["scroll"].get<double>(), place["scroll"].get<double>(), 1.0)
                    << answer;
              }});
}

TEST(PageResume, DeepInALongListTheRowAtTheTopTheEditorAndATypedTitleComeBack) {
  run_resume(
      true,
      {kVisitDeep, kBackDeep, [](const Json& place, const Json& found, const std::string& answer) {
         EXPECT_GE(place["index"].get<int>(), 3000);
         ASSERT_TRUE(found["top"].is_number()) << "the row at the top is not drawn: " << answer;
         EXPECT_NEAR(found["top"].get<double>(), place["top"]["offset"].get<double>(), 1.0)
             << answer;
         EXPECT_EQ(found["field"], place["typed"]) << "the typed title is back in its field";
         EXPECT_EQ(found["stored"], place["title"]) << "and it is not saved";
       }});
}

}  // namespace
}  // namespace brindo

int main(int argc, char** argv) { return brindo::testing::run_page_tests(argc, argv); }
