// The real program's shell and page in the WebKitGTK main window (run under run_under_xvfb.sh):
// the settings menu opens over the sidebar, whose list scrolls. WebKitGTK draws a scroll bar's
// overlay above everything in the page, so the sidebar's would cross the menu. At 100% light and
// 160% dark, the band of the menu over the sidebar's right edge is drawn as the page leaves it
// the same as with the sidebar made unable to scroll (so with no scroll bar at all).
//
//   test_desktop_page_settings_menu GENERATOR   (GENERATOR: the read benchmark, which builds
//   the database)

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "desktop/page_driver.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

// Adds contexts enough for the sidebar's list to scroll in any window.
constexpr const char* kAddContexts = R"JS(
await until(() => side('Inbox'), 'the sidebar');
for (let i = 1; i <= 40; i += 1) {
  await window.webkit.messageHandlers.ipc.postMessage({ cmd: 'create_context', args: { name: `place ${i}` } });
}
return 'true';
)JS";

// Sets the text size and loads the page again.
constexpr const char* kSetSize = R"JS(
localStorage.setItem('brindo.textScale', String(place.scale));
setTimeout(() => location.reload(), 0);
return 'true';
)JS";

// Opens the settings menu and, once the page has held still for a second, answers the band of
// the menu over the sidebar's right edge (where its scroll bar is), in the window.
constexpr const char* kOpen = R"JS(
await until(() => side('Inbox'), 'the sidebar');
const bar = document.querySelector('.sidebar');
await until(() => bar.scrollHeight > bar.clientHeight + 100, 'the sidebar list long enough to scroll');
document.querySelector('.sidebar .gear').click();
const menu = await until(() => document.querySelector('.settings-menu'), 'the settings menu');
let changed = performance.now();
const watch = new MutationObserver(() => { changed = performance.now(); });
watch.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
await until(() => performance.now() - changed > 1000, 'the page held still');
watch.disconnect();
const edge = bar.getBoundingClientRect();
const box = menu.getBoundingClientRect();
if (box.right < edge.right) throw new Error('the menu does not reach over the sidebar');
const band = { x: Math.floor(edge.right - 20), y: Math.ceil(box.top + 2), width: 20 };
band.height = Math.floor(Math.min(box.bottom, innerHeight) - 2 - band.y);
return JSON.stringify(band);
)JS";

// Makes the sidebar unable to scroll (so it has no scroll bar), once that is drawn.
constexpr const char* kStill = R"JS(
document.querySelector('.sidebar').style.overflowY = 'hidden';
for (let i = 0; i < 5; i += 1) await new Promise((resolve) => requestAnimationFrame(resolve));
await new Promise((resolve) => setTimeout(resolve, 300));
return 'true';
)JS";

struct Round {
  double scale;
  bool dark;
};

class MenuOverSidebar : public testing::PageSteps {
 public:
  using PageSteps::PageSteps;

 private:
  const std::vector<Round> rounds_ = {{1, false}, {1.6, true}};
  size_t round_ = 0;
  testing::TempDir dir_;

  void run(const char* body, const Json& args, std::function<void(Json)> then) {
    testing::run_page_json(view_, platform_, body, args, std::move(then));
  }

  void loaded(int n) override {
    if (n == 1) return run(kAddContexts, Json::object(), [this](Json) { load_round(); });
    measure();
  }

  void load_round() {
    const Round& round = rounds_[round_];
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 round.dark ? TRUE : FALSE, nullptr);
    run(kSetSize, Json{{"scale", round.scale}}, [](Json) {});
  }

  // Saves the band of the window into `name` in the scratch folder.
  std::string shot(const Json& band, const std::string& name) {
    const std::string crop =
        std::to_string(band["width"].get<int>()) + "x" + std::to_string(band["height"].get<int>()) +
        "+" + std::to_string(band["x"].get<int>()) + "+" + std::to_string(band["y"].get<int>());
    return "w=$(xdotool search --onlyvisible --name '^Brindo$' | head -1); import -window \"$w\" "
           "-crop " +
           crop + " +repage '" + (dir_.path() / name).string() + "'";
  }

  void measure() {
    const Round round = rounds_[round_];
    const std::string name =
        std::to_string(int(round.scale * 100 + 0.5)) + "% " + (round.dark ? "dark" : "light");
    run(kOpen, Json::object(), [=, this](Json band) {
      testing::run_beside(shot(band, "shown.png"), [=, this] {
        run(kStill, Json::object(), [=, this](Json) {
          const std::string differ = (dir_.path() / "differ.txt").string();
          testing::run_beside(
              shot(band, "still.png") + "; compare -metric AE '" +
                  (dir_.path() / "shown.png").string() + "' '" +
                  (dir_.path() / "still.png").string() + "' null: 2> '" + differ + "'",
              [=, this] {
                std::ifstream in(differ);
                std::string pixels;
                std::getline(in, pixels);
                EXPECT_EQ(pixels, "0")
                    << name << ": pixels of the settings menu that the sidebar's scroll bar "
                    << "changes, in the band " << json_compact(band);
                if (++round_ == rounds_.size()) return platform_.quit(0);
                load_round();
              });
        });
      });
    });
  }
};

TEST(PageSettingsMenu, TheSidebarsScrollBarDoesNotCrossIt) {
  EXPECT_EQ(testing::run_program_on_generated(
                "--tasks 20 --projects 2",
                [](Platform& platform) { return std::make_unique<MenuOverSidebar>(platform); }),
            0);
}

}  // namespace
}  // namespace brindo

int main(int argc, char** argv) { return brindo::testing::run_page_tests(argc, argv); }
