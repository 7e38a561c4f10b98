#pragma once
// How this device shows reminders: the device-local meta key `remind_style` (never synced),
// stored by name.
//   Stay    "stay"    stays on screen with the reminder sound, Snooze and Done (the default)
//   Sound   "sound"   a short notification with the reminder sound
//   Silent  "silent"  a short notification without sound
//   Off     "off"     nothing is shown

#include <optional>
#include <string_view>

#include "core/store/store.h"

namespace brindo {

enum class RemindStyle { Stay, Sound, Silent, Off };

// The stored name of the style.
std::string_view remind_style_name(RemindStyle style);
// The style of exactly one of the four names (same case, no white space); nullopt otherwise.
std::optional<RemindStyle> parse_remind_style(std::string_view text);

// The stored style; no value, any other text and a read error give Stay. Never fails.
RemindStyle read_remind_style(Store& store);

}  // namespace brindo
