#pragma once
// The page's launcher badge, answered inline (on the thread that delivers the call, without the
// store lock):
//   set_badge  count (integer), size (unsigned 32-bit), overlay and corner (byte lists): the
//              launcher badge and the tray's mark and tooltip; null or the desktop's error text
// The command reads the arguments; what is drawn where is the desktop's (shell/badge.h).

#include <cstdint>
#include <functional>
#include <vector>

#include "commands/command_router.h"

namespace brindo {

// set_badge's arguments as read.
struct BadgeRequest {
  std::int64_t count = 0;
  std::uint32_t size = 0;
  std::vector<std::uint8_t> overlay;  // size x size RGBA, the count drawn by the page
  std::vector<std::uint8_t> corner;   // 32 x 32 RGBA, the tray icon's mark
};

// Puts a badge in place; fails with the desktop's text.
using BadgeSetter = std::function<Status(const BadgeRequest&)>;

// Adds set_badge to `router`, handing each call's badge to `set`.
void register_badge_command(CommandRouter& router, BadgeSetter set);

}  // namespace brindo
