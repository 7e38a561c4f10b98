#pragma once
// The desktop mode of `brindo`, as the program starts it: it needs a display and the desktop
// module (desktop_module.h) beside the program, and hands the process over to the module.
// Without a display it says so in one line on standard error, pointing at --mcp; without a
// usable module it names the reason. Returns only on those failures, with the status 1.

namespace brindo {

[[nodiscard]] int run_desktop(int argc, char** argv);

}  // namespace brindo
