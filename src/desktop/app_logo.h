#pragma once
// The program's logo as SVG text: the page's own file (web/src/assets/app_logo.svg), built into
// the program so that the window, launcher and tray icons are drawn from the same picture as the
// page's brand.

#include <string_view>

namespace brindo {

extern const std::string_view kAppLogoSvg;

}  // namespace brindo
