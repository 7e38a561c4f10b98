// The real program's shell and page in the WebKitGTK main window, on a generated database (run
// under run_under_xvfb.sh): keys typed into a window whose page never says it can take them are
// held a few seconds, then go to the page as they are, in order, instead of being kept for a
// page that may claim them minutes later; past the most the hold keeps, input is dropped and the
// window takes the focus no more until the page has what was held.
//
//   test_desktop_page_hold GENERATOR   (GENERATOR: the read benchmark, which builds the database)

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "core/base/json.h"
#include "desktop/page_driver.h"
#include "desktop/page_reload.h"
#include "shell/platform.h"

namespace brindo {
namespace {

// The page never says it can take keys, and notes every key that reaches it with its time. Its
// answer is a promise nothing keeps: WebKit fails the question once its collector takes it,
// which is no answer either. The view may say its page loaded before the page's script has run,
// which would then put its own answer back: the script goes first.
constexpr const char* kNeverReady = R"JS(
await until(() => typeof window.__brindoKeysReady === 'function', "the page's script");
window.__brindoKeysReady = () => new Promise(() => {});
window.__keys = [];
document.addEventListener('keydown', (e) => window.__keys.push({ key: e.key, at: Date.now() }), true);
return JSON.stringify({ now: Date.now() });
)JS";

// Waits for `place.count` keys; answers them.
constexpr const char* kKeysSeen = R"JS(
await until(() => window.__keys.length >= place.count, 'the held keys');
return JSON.stringify(window.__keys);
)JS";

// Types `text` into the main window as the X server sends a person's presses; `done` runs once
// they are sent.
void type_into_main(const std::string& text, std::function<void()> done) {
  const std::string script =
      "w=$(xdotool search --onlyvisible --name '^Brindo$' | head -1); "
      "xdotool windowfocus --sync \"$w\"; xdotool type --delay 20 '" +
      text + "'";
  testing::run_beside(script, std::move(done));
}

class TypeIntoAPageNeverReady : public testing::PageSteps {
 public:
  using PageSteps::PageSteps;

 private:
  static constexpr const char* kTyped = "hold";

  void loaded(int n) override {
    if (n != 1) return;
    testing::run_page_json(view_, platform_, kNeverReady, Json::object(), [this](Json) {
      // Showing the window holds its keys until the page says it can take them.
      ASSERT_TRUE(platform_.show_window(window_label::kMain).has_value());
      const auto typed_from = g_get_real_time() / 1000;
      type_into_main(kTyped, [this, typed_from] { check(typed_from); });
    });
  }

  void check(long long typed_from) {
    const Json args{{"count", std::string(kTyped).size()}};
    testing::run_page_json(view_, platform_, kKeysSeen, args, [this, typed_from](Json keys) {
      std::string seen;
      for (const Json& key : keys) seen += key["key"].get<std::string>();
      EXPECT_EQ(seen, kTyped);
      // Nothing went through before the hold's bound: the first key was typed after
      // `typed_from`, and held 5 s from then.
      EXPECT_GE(keys.at(0)["at"].get<long long>() - typed_from, 4900) << keys.dump();
      // And handed over once the 5 s passed: well before a bound several times as long, with
      // room for a busy machine's delays.
      EXPECT_LT(keys.at(0)["at"].get<long long>() - typed_from, 20000) << keys.dump();
      platform_.quit(0);
    });
  }
};

TEST(PageHold, KeysNoPageClaimsGoToItAfterAFewSeconds) {
  EXPECT_EQ(
      testing::run_program_on_generated(
          "--tasks 12",
          [](Platform& platform) { return std::make_unique<TypeIntoAPageNeverReady>(platform); }),
      0);
}

// Waits for `place.count` keys, longer than the helpers wait: thousands of keys go to the page
// one at a time. Answers how many came, and the time of the first.
constexpr const char* kManyKeysSeen = R"JS(
const end = Date.now() + 200000;
while (window.__keys.length < place.count && Date.now() < end) {
  await new Promise((resolve) => setTimeout(resolve, 100));
}
await new Promise((resolve) => setTimeout(resolve, 1000));  // any key past the count
return JSON.stringify({ count: window.__keys.length, first: window.__keys[0]?.at ?? 0 });
)JS";

// A key press as the X server would send it to the window, its time `time` (which tells it
// apart from the others).
GdkEvent* key_press(GtkWidget* window, guint32 time) {
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  event->key.time = time;
  event->key.keyval = GDK_KEY_a;
  event->key.string = g_strdup("a");
  event->key.length = 1;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(window)),
                                        GDK_KEY_a, &keys, &n) &&
      n > 0) {
    event->key.hardware_keycode = guint16(keys[0].keycode);
  }
  g_free(keys);
  gdk_event_set_device(
      event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gtk_widget_get_display(window))));
  return event;
}

// More input than the hold keeps reaches a window whose page has not claimed its keys: the
// window takes the focus no more, and once the claim's bound has passed the page has the first
// kMostHeldInput of it, none before the bound, and the window takes the focus again.
class FillTheHold : public testing::PageSteps {
 public:
  using PageSteps::PageSteps;

 private:
  static constexpr std::size_t kPast = 20;

  void loaded(int n) override {
    if (n != 1) return;
    testing::run_page_json(view_, platform_, kNeverReady, Json::object(), [this](Json) {
      ASSERT_TRUE(platform_.show_window(window_label::kMain).has_value());
      GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view_));
      const auto held_from = g_get_real_time() / 1000;
      for (std::size_t i = 0; i < kMostHeldInput + kPast; ++i) {
        GdkEvent* event = key_press(window, guint32(1000 + i));
        gtk_widget_event(window, event);
        gdk_event_free(event);
      }
      EXPECT_FALSE(gtk_window_get_accept_focus(GTK_WINDOW(window)));
      check(window, held_from);
    });
  }

  void check(GtkWidget* window, long long held_from) {
    const Json args{{"count", kMostHeldInput}};
    testing::run_page_json(view_, platform_, kManyKeysSeen, args, [=, this](Json seen) {
      EXPECT_EQ(seen["count"].get<std::size_t>(), kMostHeldInput);
      EXPECT_GE(seen["first"].get<long long>() - held_from, kKeyClaimBound.count() - 100)
          << seen.dump();
      EXPECT_TRUE(gtk_window_get_accept_focus(GTK_WINDOW(window)));
      platform_.quit(0);
    });
  }
};

TEST(PageHold, InputPastTheMostHeldIsDroppedAndTheWindowRefusesTheFocus) {
  EXPECT_EQ(
      testing::run_program_on_generated(
          "--tasks 12", [](Platform& platform) { return std::make_unique<FillTheHold>(platform); }),
      0);
}

// The page never says it can take keys, and has drawn what it comes back to only once the test
// sets `window.__drawn`; each key notes whether it was drawn when the key came.
constexpr const char* kDrawnLate = R"JS(
await until(() => typeof window.__brindoKeysReady === 'function', "the page's script");
window.__brindoKeysReady = () => new Promise(() => {});
window.__drawn = false;
window.__brindoPlaced = () => until(() => window.__drawn, 'the place drawn');
window.__keys = [];
document.addEventListener('keydown', (e) => window.__keys.push({ key: e.key, drawn: window.__drawn }), true);
return JSON.stringify({});
)JS";

// Keys held for a page that does not claim them go to it at the bound only once it has drawn
// what it comes back to, however long past the bound that is (a busy machine has taken longer
// to draw a list loaded again): a click held with them lands on what was under it.
class KeysWaitPastTheBoundForThePlace : public testing::PageSteps {
 public:
  using PageSteps::PageSteps;

 private:
  static constexpr std::size_t kTyped = 4;
  // Past the bound, with room for a busy machine's delays: the page is drawn after this.
  static constexpr guint kDrawnAfterMs = guint(kKeyClaimBound.count()) + 3000;

  void loaded(int n) override {
    if (n != 1) return;
    testing::run_page_json(view_, platform_, kDrawnLate, Json::object(), [this](Json) {
      ASSERT_TRUE(platform_.show_window(window_label::kMain).has_value());
      GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view_));
      for (std::size_t i = 0; i < kTyped; ++i) {
        GdkEvent* event = key_press(window, guint32(1000 + i));
        gtk_widget_event(window, event);
        gdk_event_free(event);
      }
      g_timeout_add_once(
          kDrawnAfterMs,
          +[](gpointer self) { static_cast<KeysWaitPastTheBoundForThePlace*>(self)->draw(); },
          this);
    });
  }

  void draw() {
    testing::run_page_json(view_, platform_, "window.__drawn = true; return '{}';", Json::object(),
                           [this](Json) { check(); });
  }

  void check() {
    const Json args{{"count", kTyped}};
    testing::run_page_json(view_, platform_, kKeysSeen, args, [this](Json keys) {
      std::string seen;
      for (const Json& key : keys) {
        seen += key["key"].get<std::string>();
        EXPECT_TRUE(key["drawn"].get<bool>())
            << "a key came before the page was drawn: " << keys.dump();
      }
      EXPECT_EQ(seen, std::string(kTyped, 'a'));
      platform_.quit(0);
    });
  }
};

TEST(PageHold, KeysGoAtTheBoundOnlyOnceThePageIsDrawn) {
  EXPECT_EQ(testing::run_program_on_generated(
                "--tasks 12",
                [](Platform& platform) {
                  return std::make_unique<KeysWaitPastTheBoundForThePlace>(platform);
                }),
            0);
}

}  // namespace
}  // namespace brindo

int main(int argc, char** argv) { return brindo::testing::run_page_tests(argc, argv); }
