#pragma once
// The Today count outside the window: the main window's launcher badge (an overlay image the
// page drew, and the count), a mark painted into the tray icon, and the tray's tooltip. Every
// call builds the tray icon afresh from the application's icon.

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "shell/platform.h"

namespace brindo {

// The tray tooltip: "Brindo" for 0 or less, else "Brindo: <count> on Today".
std::string badge_tooltip(std::int64_t count);

// `base` with the 32 x 32 RGBA `corner` painted over it, stretched to its size by nearest
// neighbour and blended by the corner's alpha. `corner` must hold 4096 bytes.
Image paint_corner(Image base, const std::vector<std::uint8_t>& corner);

// Puts the badge in place (the command set_badge). `size` is clamped to 16..64; an overlay
// whose length is not size x size x 4, or a count of 0 or less, clears the badge's image; a
// corner of any length but 4096 gives the plain icon. Fails with the platform's text when
// setting the badge or the tray icon fails.
[[nodiscard]] Status apply_badge(Platform& platform, std::int64_t count, std::uint32_t size,
                                 const std::vector<std::uint8_t>& overlay,
                                 const std::vector<std::uint8_t>& corner);

}  // namespace brindo
