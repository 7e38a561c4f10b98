/*
 * Checks how the shell treats its windows, tray, shortcut and badge by playing the user's part on
 * a recording platform and reading back what the shell did to it. The Windows tests start the
 * whole shell through the fixture, then close windows, click the tray or press the shortcut, and
 * look at visibility, notifications and the quit status. The Badge tests need no running shell:
 * they call the badge functions directly, on a platform or an image of their own.
 */
#include <gtest/gtest.h>

#include "shell/app_config.h"
#include "shell/badge.h"
#include "shell/support/shell_fixture.h"
#include "support/result_asserts.h"

namespace brindo::testing {
namespace {

using ::testing::ElementsAre;

// Names the suite for the tests that need a started shell. The Badge tests use plain TEST because
// GoogleTest does not let one suite mix fixture classes.
class Windows : public ShellFixture {};

// Gives the least a tray needs here, its id, which is what the platform's has_tray() compares.
TraySpec main_tray() {
  TraySpec spec;
  spec.id = "main";
  return spec;
}

// A refused close leaves the window on record but hidden, so window("main") still has a value
// afterwards.
TEST_F(Windows, ClosingTheMainWindowHidesItWithAHintOnce) {
  start();
  EXPECT_FALSE(platform.user_closes("main"));
  EXPECT_FALSE(platform.window("main")->visible);
  ASSERT_EQ(platform.notifications().size(), 1u);
  EXPECT_EQ(platform.notifications()[0].title, "Brindo is still running");
  EXPECT_EQ(platform.notifications()[0].body,
            "It keeps syncing and reminding you from the system tray (by the clock). Quit it "
            "from there.");
  // The marker lies in the data folder next to the shell's other data, not only in memory.
  EXPECT_TRUE(std::filesystem::exists(data_folder() / "tray-hint-shown"));

  // A click arrives as a press and a release; the window must come back on the release alone.
  platform.tray_pointer({TrayPointer::Button::Left, TrayPointer::Kind::Press});
  EXPECT_FALSE(platform.window("main")->visible);
  platform.tray_pointer({TrayPointer::Button::Left, TrayPointer::Kind::Release});
  EXPECT_TRUE(platform.window("main")->visible);

  // The second close hides the window again, but the count of notifications stays at 1.
  EXPECT_FALSE(platform.user_closes("main"));
  EXPECT_EQ(platform.notifications().size(), 1u);
  EXPECT_FALSE(platform.quit_status());
}

// With a database given by switch, closing is allowed: the window is destroyed, the shell quits
// with status 0 and no hint is shown.
TEST_F(Windows, ATestInstanceEndsWhenTheMainWindowCloses) {
  auto env = environment();
  env.db_switch = (dir / "t.db").string();
  start(env);
  EXPECT_TRUE(platform.user_closes("main"));
  EXPECT_EQ(platform.quit_status(), 0);
  EXPECT_TRUE(platform.notifications().empty());
}

// Starts hidden so that "open" has something to change. An unknown menu id must neither quit nor
// fail.
TEST_F(Windows, TheTrayMenuOpensAndQuits) {
  start(environment({"--hidden"}));
  platform.tray_menu("open");
  EXPECT_TRUE(platform.window("main")->visible);
  platform.tray_menu("other");
  EXPECT_FALSE(platform.quit_status());
  platform.tray_menu("quit");
  EXPECT_EQ(platform.quit_status(), 0);
}

// A different case or an added value does not count as the switch, so the window starts visible as
// usual.
TEST_F(Windows, OnlyTheExactHiddenSwitchHidesTheWindow) {
  start(environment({"--Hidden", "--hidden=1"}));
  EXPECT_TRUE(platform.window("main")->visible);
}

TEST_F(Windows, TheShortcutBringsUpTheCaptureWindowAndClosingItOnlyHidesIt) {
  start();
  // Drops the calls made by start(), so the list below holds only what the shortcut causes.
  platform.clear_calls();
  // Neither the release of the right keys nor the press of a combination with an extra Shift may
  // touch the platform.
  platform.shortcut(capture_shortcut(), false);
  Shortcut other = capture_shortcut();
  other.shift = true;
  platform.shortcut(other, true);
  EXPECT_TRUE(platform.calls().empty());

  platform.shortcut(capture_shortcut(), true);
  // The order matters: the window is placed before it is shown, and the event goes out last. No
  // create_window is among the calls, so the window exists since the start.
  EXPECT_THAT(platform.calls(), ElementsAre("center_window capture", "show_window capture",
                                            "focus_window capture", "emit capture-open null"));
  EXPECT_FALSE(platform.user_closes("capture"));
  EXPECT_FALSE(platform.window("capture")->visible);
  EXPECT_TRUE(platform.notifications().empty());
  platform.shortcut(capture_shortcut(), true);
  EXPECT_TRUE(platform.window("capture")->visible);
}

// Runs one platform through the cases in turn, so each case also has to replace what the one
// before it left behind.
TEST(Badge, TooltipAndOverlayFollowTheCount) {
  RecordingPlatform platform;
  Image icon{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 10)};
  platform.set_default_icon(icon);
  ASSERT_TRUE(platform.create_window(main_window_spec()));
  ASSERT_TRUE(platform.create_tray(main_tray()));
  // 4096 bytes are 32 x 32 RGBA pixels. At 255 they are opaque white, so painting them visibly
  // changes the icon, whose bytes are all 10.
  std::vector<std::uint8_t> corner(4096, 255);

  struct Case {
    std::int64_t count;
    std::uint32_t size;
    std::size_t overlay_bytes;
    std::optional<std::uint32_t> overlay_edge;
    const char* tooltip;
  };
  // The overlay needs size x size x 4 bytes: 24 gives 2304, so 2300 yields no overlay, yet the
  // tooltip still changes. Sizes are held to 16 through 64: 8 becomes 16 (1024 bytes) and 200
  // becomes 64 (16384 bytes). A count of 0 or less shows no overlay and the plain tooltip.
  for (const Case& c :
       {Case{5, 24, 2304, 24, "Brindo: 5 on Today"},
        Case{5, 24, 2300, std::nullopt, "Brindo: 5 on Today"},
        Case{5, 8, 1024, 16, "Brindo: 5 on Today"}, Case{5, 200, 16384, 64, "Brindo: 5 on Today"},
        Case{0, 24, 2304, std::nullopt, "Brindo"}, Case{-1, 24, 2304, std::nullopt, "Brindo"}}) {
    SCOPED_TRACE(c.count);
    // Four cases share the count 5, so the byte count is needed to tell which one failed.
    SCOPED_TRACE(c.overlay_bytes);
    ASSERT_TRUE(apply_badge(platform, c.count, c.size,
                            std::vector<std::uint8_t>(c.overlay_bytes, 1), corner));
    auto badge = platform.badge();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->count, c.count);
    EXPECT_EQ(badge->overlay ? std::optional(badge->overlay->width) : std::nullopt, c.overlay_edge);
    EXPECT_EQ(platform.tray_tooltip(), c.tooltip);
    // The tray icon is the plain one exactly when there is nothing to count.
    EXPECT_EQ(*platform.tray_icon() == icon, c.count <= 0);
  }
}

TEST(Badge, TheCornerIsStretchedAndBlendedByItsAlpha) {
  std::vector<std::uint8_t> corner(4096, 0);
  // An opaque red pixel at (0,0) and a half-transparent white one at (2,0).
  corner[0] = 255, corner[3] = 255;
  // Pixel (2,0) starts at byte 8, and its alpha is byte 11.
  corner[8] = corner[9] = corner[10] = 255, corner[11] = 128;
  Image base{16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 0)};
  // Gives the base a faint alpha of 40, so a pixel the corner left alone can be told from one it
  // painted.
  for (std::size_t i = 3; i < base.rgba.size(); i += 4) base.rgba[i] = 40;
  Image painted = paint_corner(base, corner);
  auto pixel = [&](int x, int y) {
    const auto* p = &painted.rgba[(y * 16 + x) * 4];
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0, 255}));
  // On a 16-pixel icon every second source column is used: (1,0) takes source (2,0).
  EXPECT_EQ(pixel(1, 0), (std::vector<int>{128, 128, 128, 128}));
  // Takes source (4,0), which is fully transparent, so the base shows through with its alpha of
  // 40.
  EXPECT_EQ(pixel(2, 0), (std::vector<int>{0, 0, 0, 40}));
}

// The missing window is no error: the call succeeds, sets no badge and still updates the tooltip,
// even with empty overlay and corner data.
TEST(Badge, WithoutAMainWindowOnlyTheTrayChanges) {
  RecordingPlatform platform;
  platform.set_default_icon(Image{1, 1, {0, 0, 0, 0}});
  ASSERT_TRUE(platform.create_tray(main_tray()));
  ASSERT_OK(apply_badge(platform, 3, 16, {}, {}));
  EXPECT_FALSE(platform.badge());
  EXPECT_EQ(platform.tray_tooltip(), "Brindo: 3 on Today");
}

// Goes the whole way through the commands: the count is read from the sidebar and handed back
// through set_badge, once with one task for today and once after it is completed.
TEST_F(Windows, TheBadgeFollowsACaptureAndACompletion) {
  platform.set_default_icon(Image{32, 32, std::vector<std::uint8_t>(4096, 0)});
  start();
  auto today_count = [&] {
    auto sidebar = call("sidebar");
    EXPECT_TRUE(sidebar) << sidebar.error().message();
    return (*sidebar)["counts"]["today"].get<std::int64_t>();
  };
  // Size 16 matches the overlay's 16 x 16 x 4 bytes, so only the count decides whether an overlay
  // appears.
  auto set_badge = [&](std::int64_t count) {
    return call("set_badge", {{"count", count},
                              {"size", 16},
                              {"overlay", std::vector<int>(16 * 16 * 4, 7)},
                              {"corner", std::vector<int>(4096, 255)}});
  };
  std::string today = (*call("sidebar"))["today"];
  auto id =
      ASSERT_VALUE(call("capture", {{"title", "Call Ann"}, {"placement", {{"my_day", today}}}}));
  ASSERT_OK(set_badge(today_count()));
  EXPECT_EQ(platform.tray_tooltip(), "Brindo: 1 on Today");
  EXPECT_TRUE(platform.badge()->overlay);

  ASSERT_TRUE(call("complete", {{"id", id}}));
  ASSERT_OK(set_badge(today_count()));
  EXPECT_EQ(platform.tray_tooltip(), "Brindo");
  EXPECT_FALSE(platform.badge()->overlay);

  // A negative size is refused while the arguments are read, and the message names the argument
  // and the command.
  auto bad =
      call("set_badge",
           {{"count", 1}, {"size", -1}, {"overlay", Json::array()}, {"corner", Json::array()}});
  ASSERT_FALSE(bad);
  EXPECT_THAT(bad.error().message(),
              ::testing::HasSubstr("invalid args `size` for command `set_badge`"));
}

}  // namespace
}  // namespace brindo::testing
