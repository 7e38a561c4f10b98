#pragma once
// The version of this program: what the page shows and what an update must be newer than.

#include <string_view>

namespace brindo {

inline constexpr std::string_view kAppVersion = "0.2.112";

}  // namespace brindo
