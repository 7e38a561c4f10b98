// The real program's shell and page in the WebKitGTK main window, on a generated database of
// 100,000 tasks (run under run_under_xvfb.sh): in Next Actions, over 4,000 rows long, one press
// of End shows the list's last row and one press of Home its header, as the keys reach the
// window from the X server.
//
//   test_desktop_page_keys GENERATOR   (GENERATOR: the read benchmark, which builds the database
//   unless it comes built, see page_driver.h)

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "core/base/json.h"
#include "desktop/page_driver.h"

namespace brindo {
namespace {

// Waits until the main area's scroll and height have held for ten frames (rows drawn for the
// first time are measured and the list corrects itself), then tells where the list is.
constexpr const char* kWhere = R"JS(
const settled = async () => {
  let last = '';
  let frames = 0;
  await until(() => {
    const now = `${main().scrollTop},${main().scrollHeight}`;
    frames = now === last ? frames + 1 : 0;
    last = now;
    return frames >= 10;
  }, 'the list at rest');
};
const where = () => {
  const area = main().getBoundingClientRect();
  const inside = (el) => {
    const box = el?.getBoundingClientRect();
    return !!box && box.height > 0 && box.top >= area.top - 1 && box.bottom <= area.bottom + 1;
  };
  const rows = [...document.querySelectorAll('.window-item.row')];
  const last = rows.sort((a, b) => Number(b.dataset.index) - Number(a.dataset.index))[0];
  return {
    last_row: main().scrollTop + main().clientHeight >= main().scrollHeight - 2 && inside(last) &&
      inside(document.querySelector('.tip')),
    header: main().scrollTop === 0 && inside(document.querySelector('.main-head')),
  };
};
)JS";

// Shows Next Actions and waits for its rows, more than 4,000 of them.
constexpr const char* kShowNext = R"JS(
await until(() => side('Next Actions'), 'the sidebar');
side('Next Actions').click();
await until(() => document.querySelector('.task-list[data-list="next"]:not(.loading) .task'), 'Next');
const rows = await window.webkit.messageHandlers.ipc.postMessage({ cmd: 'view', args: { view: { kind: 'next' } } });
await settled();
return JSON.stringify({ rows: (typeof rows === 'string' ? JSON.parse(rows) : rows).length, ...where() });
)JS";

// After a key: waits until `place.want` ("last_row" or "header") holds, the list at rest.
constexpr const char* kAfterKey = R"JS(
try {
  await until(() => where()[place.want], place.want);
} catch {
  // what was found is answered below
}
await settled();
return JSON.stringify(where());
)JS";

// Presses `key` in the main window as a person would. The first time the window is focused and
// the list's heading clicked (which does nothing else; the list is then at its top); after that
// the keys go to the window as they are.
void press_in_main_window(const std::string& key, bool first) {
  const std::string script =
      std::string(first ? "w=$(xdotool search --onlyvisible --name '^Brindo$' | head -1); "
                          "xdotool windowfocus --sync \"$w\"; "
                          "xdotool mousemove --window \"$w\" 420 34 click 1; sleep 0.3; "
                        : "") +
      "xdotool key " + key;
  const char* argv[] = {"bash", "-c", script.c_str(), nullptr};
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                     nullptr, nullptr, &error)) {
    ADD_FAILURE() << "cannot start xdotool: " << error->message;
    g_error_free(error);
  }
}

class Keys : public testing::PageSteps {
 public:
  using PageSteps::PageSteps;

 private:
  void loaded(int n) override {
    if (n == 1) show_next();
  }

  void run(const char* body, const Json& args, std::function<void(Json)> then) {
    testing::run_page_json(view_, platform_, std::string(kWhere) + body, args, std::move(then));
  }

  void show_next() {
    run(kShowNext, Json::object(), [this](Json found) {
      EXPECT_GT(found["rows"].get<int>(), 4000);
      EXPECT_EQ(found["header"], true) << "Next opens at its top";
      press_in_main_window("End", true);
      run(kAfterKey, Json{{"want", "last_row"}}, [this](Json end) {
        EXPECT_EQ(end["last_row"], true) << "one End: " << json_compact(end);
        press_in_main_window("Home", false);
        run(kAfterKey, Json{{"want", "header"}}, [this](Json top) {
          EXPECT_EQ(top["header"], true) << "one Home: " << json_compact(top);
          platform_.quit(0);
        });
      });
    });
  }
};

TEST(PageKeys, EndShowsTheLastRowAndHomeTheHeaderOfALongListInOnePressEach) {
  EXPECT_EQ(testing::run_program_on_long_list(
                [](Platform& platform) { return std::make_unique<Keys>(platform); }),
            0);
}

}  // namespace
}  // namespace brindo

int main(int argc, char** argv) { return brindo::testing::run_page_tests(argc, argv); }
