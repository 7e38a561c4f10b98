// The real program's shell and page in the WebKitGTK main window, on a generated database (run
// under run_under_xvfb.sh): in a task's editor the reminder's grid is opened and a day picked;
// then, as a person does it with the X server's own events, the time field is clicked into, a
// time typed once the click has focused it and Enter pressed, and the reminder saved. It is
// stored at the typed time, the first time the field takes the focus and a later time too.
//
//   test_desktop_page_time GENERATOR   (GENERATOR: the read benchmark, which builds the database)

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "desktop/page_driver.h"

namespace brindo {
namespace {

// Opens the editor of the first row of Next Actions (the first time) and the reminder's grid on
// `place.day`; answers the task's id, the reminder stored now and the time field's centre in the
// page, which fills the window.
constexpr const char* kOpenGrid = R"JS(
const button = (text, within = document) =>
  [...within.querySelectorAll('button')].find((b) => b.textContent.includes(text));
if (!document.querySelector('.detail .quickbar')) {
  await until(() => side('Next Actions'), 'the sidebar');
  side('Next Actions').click();
  const row = await until(() => document.querySelector('.task-list[data-list="next"] .drop-wrap'), 'a row');
  row.querySelector('.task-title').click();
  await until(() => document.querySelector('.detail .quickbar'), 'the editor');
  document.activeElement?.blur();
  if (!document.querySelector('.more-arrow.on')) document.querySelector('.more-arrow').click();
}
const id = document.querySelector('.inline-edit-wrap').dataset.task;
const stored = (await window.webkit.messageHandlers.ipc.postMessage({ cmd: 'task', args: { id } })).reminder_at;
(await until(() => [...document.querySelectorAll('.datebtn')].find((b) => b.textContent.includes('Remind')),
  'the reminder button')).click();
const popover = await until(() => document.querySelector('.datemenu > .popover'), 'the date menu');
button('Pick a date and time...', popover)?.click();
const day = () => popover.querySelector(`.cal-day[data-day="${place.day}"]`);
if (!(await until(() => popover.querySelector('.cal-day'), 'the month grid') && day()))
  popover.querySelector('.cal-head button[title="Next month"]').click();
(await until(day, 'the day')).click();
await until(() => popover.querySelector(`.cal-day.sel[data-day="${place.day}"]`), 'the day picked');
// The pop-over moves into place as it opens: the field's place once it has held for ten frames.
let last = '';
let frames = 0;
const at = await until(() => {
  const box = popover.querySelector('.time-box')?.getBoundingClientRect();
  const now = box ? `${box.left},${box.top},${box.width}` : '';
  frames = now && now === last ? frames + 1 : 0;
  last = now;
  return frames >= 10 && box.width > 0 && box;
}, 'the time field in place');
// The clicks and keys come from outside: what they did shows once the field has had the focus
// and Enter has taken it away.
window.__timeFocused = false;
popover.querySelector('.time-box').addEventListener('focus', () => (window.__timeFocused = true));
return JSON.stringify({ id, stored, x: Math.round(at.left + at.width / 2), y: Math.round(at.top + at.height / 2) });
)JS";

// Once the typed Enter has left the time field: Save, then waits until the reminder stored
// differs from `place.stored`; answers it and what the field showed.
constexpr const char* kSave = R"JS(
const popover = document.querySelector('.datemenu > .popover');
const box = popover.querySelector('.time-box');
await until(() => window.__timeFocused && document.activeElement !== box && !popover.querySelector('.time-list'),
  'the time field clicked into, then left by Enter');
const shown = box.value;
popover.querySelector('.cal-set').click();
const read = async () =>
  (await window.webkit.messageHandlers.ipc.postMessage({ cmd: 'task', args: { id: place.id } })).reminder_at;
const end = Date.now() + 90000;
while ((await read()) === place.stored && Date.now() < end) await new Promise((resolve) => setTimeout(resolve, 50));
return JSON.stringify({ stored: await read(), shown });
)JS";

// The day after `days` from today, as the page names it (YYYY-MM-DD).
std::string day_after(int days) {
  GDateTime* now = g_date_time_new_now_local();
  GDateTime* then = g_date_time_add_days(now, days);
  char* text = g_date_time_format(then, "%Y-%m-%d");
  std::string day = text;
  g_free(text);
  g_date_time_unref(then);
  g_date_time_unref(now);
  return day;
}

// Clicks the main window at (x, y) of its page, as the X server sends a person's presses;
// `done` runs once it is sent.
void click(int x, int y, std::function<void()> done) {
  const std::string script =
      "w=$(xdotool search --onlyvisible --name '^Brindo$' | head -1); "
      "xdotool windowfocus --sync \"$w\"; xdotool mousemove --window \"$w\" " +
      std::to_string(x) + " " + std::to_string(y) + " click 1";
  testing::run_beside(script, std::move(done));
}

// Types `text` and Enter into the focused window.
void type(const std::string& text, std::function<void()> done) {
  testing::run_beside("xdotool type --delay 20 '" + text + "'; xdotool key Return",
                      std::move(done));
}

// Once the click has given the time field the focus, as a person sees the list open before
// typing: WebKit hands pointer and key events to the page through queues of their own, and on
// a loaded machine keys sent in the same instant as a click can reach the page before it.
constexpr const char* kFocused = R"JS(
await until(() => window.__timeFocused, 'the time field focused by the click');
return 'true';
)JS";

struct Typed {
  std::string text;
  std::string time;  // stored, HH:MM
};

class TypeTimes : public testing::PageSteps {
 public:
  using PageSteps::PageSteps;

 private:
  void loaded(int n) override {
    if (n == 1) next(0);
  }

  void run(const char* body, const Json& args, std::function<void(Json)> then) {
    testing::run_page_json(view_, platform_, body, args, std::move(then));
  }

  // Round `i`: a day `i + 1` days ahead, its time typed.
  void next(size_t i) {
    static const std::vector<Typed> kRounds = {{"8pm", "20:00"}, {"7:15", "07:15"}};
    if (i == kRounds.size()) return platform_.quit(0);
    const std::string day = day_after(static_cast<int>(i) + 1);
    run(kOpenGrid, Json{{"day", day}}, [this, i, day](Json grid) {
      const Json args{{"id", grid["id"]}, {"stored", grid["stored"]}};
      click(grid["x"].get<int>(), grid["y"].get<int>(), [=, this] {
        run(kFocused, Json::object(), [=, this](Json) {
          type(kRounds[i].text, [=, this] {
            run(kSave, args, [this, i, day](Json saved) {
              EXPECT_EQ(saved["stored"], Json(day + "T" + kRounds[i].time))
                  << "typed \"" << kRounds[i].text << "\", the field showed " << saved["shown"];
              next(i + 1);
            });
          });
        });
      });
    });
  }
};

TEST(PageTime, ATimeTypedAfterAClickIntoTheTimeFieldIsTheReminderSaved) {
  EXPECT_EQ(testing::run_program_on_generated(
                "--tasks 300 --projects 10",
                [](Platform& platform) { return std::make_unique<TypeTimes>(platform); }),
            0);
}

}  // namespace
}  // namespace brindo

int main(int argc, char** argv) { return brindo::testing::run_page_tests(argc, argv); }
