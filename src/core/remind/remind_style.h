#pragma once
// How this device shows reminders: the device-local meta key `remind_style` (never synced).
//   "stay"    stays on screen with the reminder sound, Snooze and Done (the default)
//   "sound"   a short notification with the reminder sound
//   "silent"  a short notification without sound
//   "off"     nothing is shown

#include <string>
#include <string_view>

#include "core/store/store.h"

namespace brindo {

// True for exactly one of the four words (same case, no white space).
bool is_remind_style(std::string_view text);

// The stored style; no value, any other text and a read error give "stay". Never fails.
std::string read_remind_style(Store& store);

}  // namespace brindo
