#pragma once
// Whether the machine has a GPU to draw with: a DRM render node ("renderD128" and the like) in
// the device folder (/dev/dri). Without one GL is Mesa's software renderer, with which WebKit's
// accelerated compositing costs more time and memory than drawing without it (on a virtual
// display, a page's first frame at 100,000 tasks came 0.6-1.4 s later, and its web process held
// 250-350 MiB more).

#include <filesystem>

namespace brindo {

bool has_render_node(const std::filesystem::path& devices = "/dev/dri");

}  // namespace brindo
