#include "shell/shell_open.h"

#include "commands/xdg_desktop.h"

namespace brindo {

void shell_open(std::string_view target) {
  // The opener's reaper keeps what it needs after this object goes.
  XdgDesktop opener;
  (void)opener.open(target);
}

}  // namespace brindo
