#pragma once
// The image reminder notifications carry as their icon, written into the data folder as
// "reminder-logo.png" at the first notification of each run.

#include <array>
#include <cstdint>
#include <string_view>

namespace brindo {

inline constexpr std::string_view kReminderLogoFile = "reminder-logo.png";
extern const std::array<std::uint8_t, 22602> kReminderLogoPng;

}  // namespace brindo
