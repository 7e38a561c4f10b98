/*
 * Follows the application icon from drawing to installation: pixels sampled from the drawn image,
 * a PNG encoded in memory and decoded again by gdk-pixbuf, and the files written under a temporary
 * data folder. The pixel checks and the PNG comparison both take an image as rows of four bytes
 * per pixel, in RGBA order and without padding.
 */
#include "desktop/app_icon.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstring>

#include "support/result_asserts.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

struct Rgba {
  int r, g, b, a;
};

// Samples by fractions of the width and height, so that one position serves every size. Fractions
// must be at least 0 and below 1. At 64 px, 0.2 gives 12.8, cut to 12, so the offset is (12 * 64 +
// 12) * 4 = 3120.
Rgba pixel(const Image& image, double fx, double fy) {
  const auto x = static_cast<std::uint32_t>(fx * image.width);
  const auto y = static_cast<std::uint32_t>(fy * image.height);
  const std::size_t at = (std::size_t(y) * image.width + x) * 4;
  return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
}

// The logo's picture at every installed size: a transparent margin, the green square with the
// gradient's light corner at its top left and dark one at its bottom right, and the white bird.
TEST(AppIcon, TheIconIsTheLogoAtEverySize) {
  for (const int size : kAppIconSizes) {
    const Image icon = draw_app_icon(size);
    ASSERT_EQ(icon.width, std::uint32_t(size));
    ASSERT_EQ(icon.rgba.size(), std::size_t(size) * size * 4);
    EXPECT_EQ(pixel(icon, 0.01, 0.01).a, 0) << size << " px: the corner outside the square";
    if (size < 48) continue;  // small sizes blend the parts into one another
    const Rgba light = pixel(icon, 0.2, 0.2), dark = pixel(icon, 0.85, 0.85);
    EXPECT_EQ(light.a, 255) << size;
    // The accepted ranges, 110 to 134 here and 81 to 105 for the dark corner, do not meet, so a
    // flat fill or a reversed gradient fails.
    EXPECT_NEAR(light.g, 0x7a, 12) << size << " px: #2f7d6d near the top left";
    EXPECT_NEAR(dark.g, 0x5d, 12) << size << " px: #1d5b50 near the bottom right";
    const Rgba bird = pixel(icon, 0.6, 0.39);  // the head, away from the eye
    EXPECT_GT(bird.r, 240) << size;
    EXPECT_GT(bird.b, 240) << size;
  }
}

// The notifications' logo file: the icon's pixels, unchanged, in a PNG.
TEST(AppIcon, PngBytesHoldTheImageExactly) {
  const Image icon = draw_app_icon(256);
  const std::string png = ASSERT_VALUE(png_bytes(icon));
  ASSERT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  ASSERT_NE(loader, nullptr);
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()),
                                      png.size(), nullptr));
  // Closing ends the decoding and reports incomplete data. The loader owns the pixbuf, so it is
  // released only after the comparison.
  ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
  GdkPixbuf* read = gdk_pixbuf_loader_get_pixbuf(loader);
  ASSERT_EQ(gdk_pixbuf_get_width(read), 256);
  ASSERT_EQ(gdk_pixbuf_get_height(read), 256);
  ASSERT_EQ(gdk_pixbuf_get_n_channels(read), 4);
  // Decoded rows may be padded, so each is found by the stride and only its 1024 pixel bytes are
  // compared.
  const int stride = gdk_pixbuf_get_rowstride(read);
  const guchar* pixels = gdk_pixbuf_read_pixels(read);
  std::size_t differing = 0;
  for (std::size_t y = 0; y < 256; ++y) {
    differing += std::memcmp(pixels + y * stride, icon.rgba.data() + y * 256 * 4, 256 * 4) != 0;
  }
  EXPECT_EQ(differing, 0u) << "rows that differ";
  g_object_unref(loader);
  // A 2 by 2 image needs 16 bytes; with 3 the encoder must report failure.
  EXPECT_FALSE(png_bytes(Image{2, 2, {1, 2, 3}}));
}

TEST(AppIcon, InstalledAtTheThemeSizesAndAsSvg) {
  testing::TempDir dir;
  testing::ScopedEnv data("XDG_DATA_HOME", dir.path().string());
  // GLib remembers this folder from the first call in the process. Had it been asked before the
  // variable was set, the test stops here instead of installing elsewhere.
  ASSERT_EQ(std::string(g_get_user_data_dir()), dir.path().string());
  const auto named = ASSERT_VALUE(install_app_icon("com.example.app"));
  EXPECT_EQ(named, dir / "icons/hicolor/256x256/apps/com.example.app.png");
  for (const int size : kAppIconSizes) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const auto file = dir / "icons/hicolor" / folder / "apps/com.example.app.png";
    int width = 0, height = 0;
    ASSERT_NE(gdk_pixbuf_get_file_info(file.c_str(), &width, &height), nullptr) << file;
    EXPECT_EQ(width, size);
    EXPECT_EQ(height, size);
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "icons/hicolor/scalable/apps/com.example.app.svg"));
}

}  // namespace
}  // namespace brindo
