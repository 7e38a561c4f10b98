#pragma once
// The desktop mode of `brindo`, as the program starts it: it needs a display and the desktop
// module (desktop_module.h) beside the program, and hands the process over to the module, in a
// child that a crash restarter watches (crash_restart.h). Without a display it says so in one
// line on standard error, pointing at --mcp; without a usable module it names the reason.
// Returns the status to end with: the program's, or 1 on those failures.

namespace brindo {

[[nodiscard]] int run_desktop(int argc, char** argv);

}  // namespace brindo
