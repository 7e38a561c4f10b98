// The real program's shell and page in the WebKitGTK main window (run under run_under_xvfb.sh):
// at the text sizes 100%, 125%, 140% and 160%, light and dark, a task's editor with its repeat
// pop-over open. Its fixed-height controls (the list, project and area drop-downs, the repeat
// drop-down and interval, the new-context field, the context toggles) are their given 30 px at
// 100% and grow at a larger text only as far as WebKit needs to draw it whole; the new-context
// field shows its whole hint. A screenshot of the editor and its pop-over at each size and scheme
// goes into BRINDO_SCREENSHOT_DIR (named ...-wm.png under a window manager).
//
//   test_desktop_page_text_size GENERATOR   (GENERATOR: the read benchmark, which builds the
//   database)

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "desktop/page_driver.h"

namespace brindo {
namespace {

constexpr const char* kTitle = "Paint the hallway before the guests come";

// Adds a weekly task in Next Actions, on Today, with a context (a repeating task has a date, so it
// shows on Today, not in Next Actions).
constexpr const char* kAddTask = R"JS(
const call = (cmd, args) => window.webkit.messageHandlers.ipc.postMessage({ cmd, args });
await until(() => side('Next Actions'), 'the sidebar');
const id = await call('capture', { title: place.title, placement: { list: 'next' } });
const recurrence = JSON.stringify({ kind: 'weekly', interval: 1, daysOfWeek: ['monday'] });
const d = new Date();
const today = [d.getFullYear(), d.getMonth() + 1, d.getDate()].map((n) => String(n).padStart(2, '0')).join('-');
await call('update_task', { id, changes: { recurrence, my_day: today } });
const context = await call('create_context', { name: 'calls' });
await call('set_context', { taskId: id, contextId: context, on: true });
return JSON.stringify(id);
)JS";

// Sets the text size and loads the page again.
constexpr const char* kSetSize = R"JS(
localStorage.setItem('brindo.textScale', String(place.scale));
setTimeout(() => location.reload(), 0);
return 'true';
)JS";

// Opens the task's editor with its more line and its repeat pop-over; answers each control's
// size, the height WebKit gives a copy of it left to its own height (what its text needs), and
// for a field its hint's width beside its room; with the editor's box in the page.
constexpr const char* kMeasure = R"JS(
await until(() => side('Today'), 'the sidebar');
const dark = matchMedia('(prefers-color-scheme: dark)').matches;
const scale = getComputedStyle(document.documentElement).getPropertyValue('--fs-user').trim();
side('Today').click();
const row = await until(() => [...document.querySelectorAll('.task-list .drop-wrap')]
  .find((r) => r.querySelector('.title-ink')?.textContent === place.title), 'the row');
row.querySelector('.task-title').click();
await until(() => document.querySelector('.detail .quickbar'), 'the editor');
document.activeElement?.blur();
if (!document.querySelector('.more-arrow.on')) document.querySelector('.more-arrow').click();
await until(() => document.querySelector('.quickbar .chip-input'), 'the more line');
document.querySelector('.datebtn[title="Repeat"]').click();
await until(() => document.querySelector('.repeat-pop .repeat-row input'), 'the repeat pop-over');
// The pop-over moves into place as it opens: measured once the page has held for ten frames.
let last = '';
let frames = 0;
await until(() => {
  const box = document.querySelector('.detail').getBoundingClientRect();
  const pop = document.querySelector('.repeat-pop').getBoundingClientRect();
  const now = `${box.height},${pop.left},${pop.top}`;
  frames = now === last ? frames + 1 : 0;
  last = now;
  return frames >= 10;
}, 'the editor in place');
const probe = document.createElement('span');
probe.style.position = 'absolute';
probe.style.visibility = 'hidden';
probe.style.whiteSpace = 'pre';
document.body.append(probe);
const controls = [];
for (const [what, sel] of place.controls) {
  document.querySelectorAll(sel).forEach((el, i) => {
    const box = el.getBoundingClientRect();
    const copy = el.cloneNode(true);
    if (el.tagName === 'SELECT') copy.selectedIndex = el.selectedIndex;
    copy.style.position = 'absolute';
    copy.style.visibility = 'hidden';
    copy.style.height = 'auto';
    copy.style.minHeight = '0';
    copy.style.width = `${box.width}px`;
    el.parentNode.append(copy);
    const needs = copy.getBoundingClientRect().height;
    copy.remove();
    const style = getComputedStyle(el);
    let hint = 0;
    let room = 0;
    if (el.placeholder && !el.value) {
      const shown = getComputedStyle(el, '::placeholder');
      probe.style.font = shown.font;
      probe.textContent = el.placeholder;
      hint = probe.getBoundingClientRect().width;
      room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    }
    const cut = el.tagName === 'BUTTON' && el.scrollHeight > el.clientHeight + 1;
    controls.push({ what: `${what} #${i + 1}`, width: box.width, height: box.height, needs, hint, room, cut });
  });
}
probe.remove();
const r = document.querySelector('.detail').getBoundingClientRect();
const pop = document.querySelector('.repeat-pop').getBoundingClientRect();
const bottom = Math.min(innerHeight, Math.max(r.bottom, pop.bottom) + 8);
const clip = { x: Math.max(0, Math.floor(r.left - 8)), y: Math.max(0, Math.floor(r.top - 8)) };
clip.width = Math.ceil(Math.min(innerWidth, Math.max(r.right, pop.right) + 8) - clip.x);
clip.height = Math.ceil(bottom - clip.y);
return JSON.stringify({ dark, scale, controls, clip });
)JS";

// The controls of the given fixed heights, by what a person calls them.
const Json kControls = Json::array({
    Json::array({"the list, project and area drop-downs", ".steps-head .where select"}),
    Json::array({"the repeat drop-down", ".repeat-pop .repeat-row select"}),
    Json::array({"the repeat interval", ".repeat-pop .repeat-row input"}),
    Json::array({"the new-context field", ".quickbar .chip-input"}),
    Json::array({"a context toggle", ".quickbar .chip.toggle"}),
});

struct Round {
  double scale;
  bool dark;
};

// Saves the part `clip` ({x, y, width, height} in the page) of the main window into `name` in
// BRINDO_SCREENSHOT_DIR, if set; `done` runs once it is saved.
void screenshot(const std::string& name, const Json& clip, std::function<void()> done) {
  const char* folder = std::getenv("BRINDO_SCREENSHOT_DIR");
  if (folder == nullptr) return done();
  std::filesystem::create_directories(folder);
  const std::string crop =
      std::to_string(clip["width"].get<int>()) + "x" + std::to_string(clip["height"].get<int>()) +
      "+" + std::to_string(clip["x"].get<int>()) + "+" + std::to_string(clip["y"].get<int>());
  const std::string file = (std::filesystem::path(folder) / name).string();
  testing::run_beside(
      "w=$(xdotool search --onlyvisible --name '^Brindo$' | head -1); "
      "import -window \"$w\" -crop " +
          crop + " +repage '" + file + "'",
      std::move(done));
}

class EditorAtEachSize : public testing::PageSteps {
 public:
  using PageSteps::PageSteps;

 private:
  const std::vector<Round> rounds_ = {{1, false}, {1.25, false}, {1.4, false}, {1.6, false},
                                      {1, true},  {1.25, true},  {1.4, true},  {1.6, true}};
  size_t round_ = 0;

  void run(const char* body, const Json& args, std::function<void(Json)> then) {
    testing::run_page_json(view_, platform_, body, args, std::move(then));
  }

  void loaded(int n) override {
    if (n == 1) {
      run(kAddTask, Json{{"title", kTitle}}, [this](Json) { load_round(); });
      return;
    }
    measure();
  }

  // The page loaded again at the round's size and scheme.
  void load_round() {
    const Round& round = rounds_[round_];
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 round.dark ? TRUE : FALSE, nullptr);
    run(kSetSize, Json{{"scale", round.scale}}, [](Json) {});
  }

  void measure() {
    const Round round = rounds_[round_];
    const std::string name =
        std::to_string(int(round.scale * 100 + 0.5)) + "% " + (round.dark ? "dark" : "light");
    run(kMeasure, Json{{"title", kTitle}, {"controls", kControls}}, [=, this](Json seen) {
      EXPECT_EQ(seen["dark"].get<bool>(), round.dark) << name;
      EXPECT_NEAR(std::stod(seen["scale"].get<std::string>()), round.scale, 1e-9) << name;
      check(name, round, seen["controls"]);
      const char* wm = std::getenv("BRINDO_TEST_WM");
      const std::string file = "text-size-window-editor-" +
                               std::to_string(int(round.scale * 100 + 0.5)) + "-" +
                               (round.dark ? "dark" : "light") +
                               (wm != nullptr && std::string(wm) == "1" ? "-wm" : "") + ".png";
      screenshot(file, seen["clip"], [this] {
        if (++round_ == rounds_.size()) return platform_.quit(0);
        load_round();
      });
    });
  }

  static void check(const std::string& name, const Round& round, const Json& controls) {
    std::vector<std::string> kinds;
    for (const Json& c : controls) {
      const std::string what = c["what"].get<std::string>();
      const double height = c["height"].get<double>();
      const double needs = c["needs"].get<double>();
      kinds.push_back(what.substr(0, what.find(" #")));
      EXPECT_GE(height, needs - 0.5) << name << ": " << what << " cuts its text";
      EXPECT_LE(height, std::max(30.0, needs) + 0.5)
          << name << ": " << what << " taller than its text needs";
      EXPECT_FALSE(c["cut"].get<bool>()) << name << ": " << what << " cuts the foot of its text";
      if (c["hint"].get<double>() > 0) {
        EXPECT_LE(c["hint"].get<double>(), c["room"].get<double>() + 1)
            << name << ": " << what << " cuts its hint";
      }
      if (round.scale == 1) {
        EXPECT_NEAR(height, 30, 0.5) << name << ": " << what;
        if (what.starts_with("the new-context field")) {
          EXPECT_NEAR(c["width"].get<double>(), 96, 0.5) << name << ": " << what;
        }
      }
    }
    for (const Json& control : kControls) {
      const std::string what = control[0].get<std::string>();
      EXPECT_NE(std::find(kinds.begin(), kinds.end(), what), kinds.end())
          << name << ": " << what << " not shown";
    }
  }
};

TEST(PageTextSize, TheEditorsFixedHeightControlsHoldTheirTextAtEachSizeLightAndDark) {
  EXPECT_EQ(testing::run_program_on_generated(
                "--tasks 20 --projects 2",
                [](Platform& platform) { return std::make_unique<EditorAtEachSize>(platform); }),
            0);
}

}  // namespace
}  // namespace brindo

int main(int argc, char** argv) { return brindo::testing::run_page_tests(argc, argv); }
