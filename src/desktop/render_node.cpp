/*
 * Looks for a name starting with renderD; a folder that is missing or cannot be read gives false.
 */
#include "desktop/render_node.h"

#include <system_error>

namespace brindo {

bool has_render_node(const std::filesystem::path& devices) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(devices, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace brindo
