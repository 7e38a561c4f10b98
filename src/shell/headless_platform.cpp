/*
 * Runs the setup hook without an event loop, then gives an exit status. A quit during setup
 * decides that status; otherwise the message is printed and the status is 1.
 */
#include "shell/headless_platform.h"

#include <cstdio>
#include <string>

#include "shell/shell_open.h"

namespace brindo {

int HeadlessPlatform::run(const LaunchOptions&, PlatformHooks& hooks) {
  hooks.on_ready();
  if (quit_) return status_;
  std::fprintf(stderr, "%s\n", std::string(kNoDesktopMessage).c_str());
  return 1;
}

void HeadlessPlatform::quit(int status) {
  // The first quit wins; later ones cannot change its status.
  if (quit_) return;
  quit_ = true;
  status_ = status;
}

void HeadlessPlatform::open_external(std::string_view target) { shell_open(target); }

Status HeadlessPlatform::no_window(std::string_view label) {
  return fail("no window " + std::string(label));
}

Status HeadlessPlatform::unsupported() { return fail("no desktop backend is built"); }

}  // namespace brindo
