/*
 * Shows the Today count in up to three places: the main window's badge, the tray icon and the tray
 * tooltip. apply_badge goes through them in that order, and a failure at the badge or the icon
 * ends the call there, so the later places keep what they had. The image bytes are measured before
 * use, because paint_corner indexes them unchecked.
 */
#include "shell/badge.h"

#include <algorithm>

#include "shell/app_config.h"

namespace brindo {
namespace {

constexpr std::string_view kTrayId = "main";
constexpr std::uint32_t kCornerEdge = 32;
constexpr std::size_t kCornerBytes = std::size_t{kCornerEdge} * kCornerEdge * 4;

}  // namespace

std::string badge_tooltip(std::int64_t count) {
  if (count <= 0) return std::string(kProductName);
  return std::string(kProductName) + ": " + std::to_string(count) + " on Today";
}

Image paint_corner(Image base, const std::vector<std::uint8_t>& corner) {
  const std::uint32_t w = base.width;
  const std::uint32_t h = base.height;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // Multiplying before dividing keeps both indexes within 0..31: at width 64, x 0 and 1 read
      // column 0, and x 63 reads column 31.
      const std::uint8_t* src =
          &corner[(static_cast<std::size_t>(y * kCornerEdge / h) * kCornerEdge +
                   x * kCornerEdge / w) *
                  4];
      std::uint8_t* dst = &base.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      const unsigned a = src[3];
      if (a == 0) continue;
      // Whole-number blend: source 200 over 100 at alpha 128 gives (25600 + 12700) / 255 = 150.
      for (int c = 0; c < 3; ++c)
        dst[c] = static_cast<std::uint8_t>((src[c] * a + dst[c] * (255 - a)) / 255);
      dst[3] = std::max(dst[3], src[3]);
    }
  }
  return base;
}

Status apply_badge(Platform& platform, std::int64_t count, std::uint32_t size,
                   const std::vector<std::uint8_t>& overlay,
                   const std::vector<std::uint8_t>& corner) {
  if (platform.has_window(window_label::kMain)) {
    const std::uint32_t edge = std::clamp<std::uint32_t>(size, 16, 64);
    std::optional<Image> image;
    // The length is held against the clamped edge: a size of 100 becomes 64, so only 16384 bytes
    // pass. Otherwise the image stays empty, while the count is still handed on.
    if (count > 0 && overlay.size() == static_cast<std::size_t>(edge) * edge * 4) {
      image = Image{edge, edge, overlay};
    }
    BRINDO_TRY(platform.set_badge(window_label::kMain, image, count));
  }
  if (!platform.has_tray(kTrayId)) return {};
  auto icon = platform.default_window_icon();
  if (!icon) return {};
  Image shown = *icon;
  if (count > 0 && corner.size() == kCornerBytes && shown.width > 0 && shown.height > 0 &&
      shown.rgba.size() == static_cast<std::size_t>(shown.width) * shown.height * 4) {
    shown = paint_corner(std::move(shown), corner);
  }
  BRINDO_TRY(platform.set_tray_icon(kTrayId, shown));
  (void)platform.set_tray_tooltip(kTrayId, badge_tooltip(count));
  return {};
}

}  // namespace brindo
